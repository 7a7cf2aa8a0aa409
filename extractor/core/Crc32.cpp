// CRC-32 by "slicing by 16": table k holds the CRC of byte i followed by k zero bytes, so
// sixteen input bytes fold into the register with sixteen independent lookups per step.
// Tables are constexpr (16 KiB of read-only data); the byte loop handles the head and
// tail, the sixteen-byte loop everything between.
#include "extractor/core/Crc32.h"

#include <cstring>

namespace sfx {
namespace {

struct Crc32Tables {
  uint32_t t[16][256];
};

constexpr Crc32Tables MakeTables() {
  Crc32Tables tables{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    tables.t[0][i] = c;
  }
  for (int k = 1; k < 16; ++k) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t prev = tables.t[k - 1][i];
      tables.t[k][i] = (prev >> 8) ^ tables.t[0][prev & 0xFF];
    }
  }
  return tables;
}

constexpr Crc32Tables kTables = MakeTables();
static_assert(kTables.t[0][1] == 0x77073096u, "CRC-32 table built from the wrong polynomial");

inline uint32_t Load32Le(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

const uint32_t* Crc32Table() { return kTables.t[0]; }

uint32_t Crc32Update(uint32_t crc, const uint8_t* data, size_t size) {
  uint32_t reg = ~crc;
  const auto& t = kTables.t;
  // Head: byte steps until the pointer is 8-aligned, so the main loop's loads are aligned.
  while (size > 0 && (reinterpret_cast<uintptr_t>(data) & 7) != 0) {
    reg = t[0][(reg ^ *data++) & 0xFF] ^ (reg >> 8);
    --size;
  }
  while (size >= 16) {
    uint32_t a = reg ^ Load32Le(data);
    uint32_t b = Load32Le(data + 4);
    uint32_t c = Load32Le(data + 8);
    uint32_t d = Load32Le(data + 12);
    reg = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
          t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
          t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
          t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
    data += 16;
    size -= 16;
  }
  while (size > 0) {
    reg = t[0][(reg ^ *data++) & 0xFF] ^ (reg >> 8);
    --size;
  }
  return ~reg;
}

}  // namespace sfx
