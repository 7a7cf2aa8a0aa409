// CRC-32 with table lookups, in three gears:
//  - long runs are "braided": five independent registers each take every fifth 8-byte
//    word, so the five lookup chains run side by side in the processor. A lane's word
//    is pushed through the register as if followed by the 32 bytes of the other lanes
//    (tables kBraid); the last block folds the five registers back into one;
//  - words of 8 bytes use "slicing by 8": table k holds the CRC of byte i followed by
//    k zero bytes, so eight bytes fold in with eight independent lookups;
//  - single bytes (head up to 8-byte alignment, tail) use the classic table.
// All tables are constexpr (16 KiB of read-only data); nothing is allocated.
#include "extractor/core/Crc32.h"

#include <cstring>

#include "extractor/core/LittleEndian.h"

namespace sfx {
namespace {

constexpr int kLanes = 5;      // registers of the braid
constexpr size_t kWord = 8;    // bytes per lane and step
constexpr size_t kBlock = kLanes * kWord;

struct Crc32Tables {
  uint32_t slice[8][256];  // slice[k][i]: byte i followed by k zero bytes
  uint32_t braid[8][256];  // braid[k][i]: byte i at offset k of a lane's word, followed by
                           // the rest of that word and the other lanes' (kLanes - 1) words
};

constexpr uint32_t ZeroByte(uint32_t reg, const uint32_t* t0) { return (reg >> 8) ^ t0[reg & 0xFF]; }

constexpr Crc32Tables MakeTables() {
  Crc32Tables tables{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    tables.slice[0][i] = c;
  }
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = tables.slice[0][i];
    for (int k = 1; k < 8; ++k) {
      c = ZeroByte(c, tables.slice[0]);
      tables.slice[k][i] = c;
    }
    // Byte at offset k of a word is followed by 7 - k bytes of its word and the
    // (kLanes - 1) * 8 bytes of the other lanes.
    for (int k = 0; k < 8; ++k) {
      uint32_t d = tables.slice[7 - k][i];
      for (size_t n = 0; n < (kLanes - 1) * kWord; ++n) d = ZeroByte(d, tables.slice[0]);
      tables.braid[k][i] = d;
    }
  }
  return tables;
}

constexpr Crc32Tables kTables = MakeTables();
static_assert(kTables.slice[0][1] == 0x77073096u, "CRC-32 table built from the wrong polynomial");

// The register after feeding the 8 bytes of w (register already folded into w).
inline uint32_t Word(uint64_t w) {
  const auto& t = kTables.slice;
  return t[7][w & 0xFF] ^ t[6][(w >> 8) & 0xFF] ^ t[5][(w >> 16) & 0xFF] ^ t[4][(w >> 24) & 0xFF] ^
         t[3][(w >> 32) & 0xFF] ^ t[2][(w >> 40) & 0xFF] ^ t[1][(w >> 48) & 0xFF] ^ t[0][w >> 56];
}

// A lane's word pushed on past the other lanes' words of its block.
inline uint32_t Braid(uint64_t w) {
  const auto& t = kTables.braid;
  return t[0][w & 0xFF] ^ t[1][(w >> 8) & 0xFF] ^ t[2][(w >> 16) & 0xFF] ^ t[3][(w >> 24) & 0xFF] ^
         t[4][(w >> 32) & 0xFF] ^ t[5][(w >> 40) & 0xFF] ^ t[6][(w >> 48) & 0xFF] ^ t[7][w >> 56];
}

}  // namespace

const uint32_t* Crc32Table() { return kTables.slice[0]; }

uint32_t Crc32Update(uint32_t crc, const uint8_t* data, size_t size) {
  uint32_t reg = ~crc;
  const uint32_t* t0 = kTables.slice[0];
  while (size > 0 && (reinterpret_cast<uintptr_t>(data) & 7) != 0) {
    reg = t0[(reg ^ *data++) & 0xFF] ^ (reg >> 8);
    --size;
  }
  if (size >= 2 * kBlock) {
    size_t blocks = size / kBlock;
    uint32_t lane[kLanes] = {reg, 0, 0, 0, 0};
    for (size_t b = 0; b + 1 < blocks; ++b) {
      for (int j = 0; j < kLanes; ++j) lane[j] = Braid(Load64Le(data + j * kWord) ^ lane[j]);
      data += kBlock;
    }
    // Last block: plain word steps, each lane's register joining its word.
    uint32_t comb = 0;
    for (int j = 0; j < kLanes; ++j) comb = Word(Load64Le(data + j * kWord) ^ lane[j] ^ comb);
    data += kBlock;
    reg = comb;
    size -= blocks * kBlock;
  }
  while (size >= kWord) {
    reg = Word(Load64Le(data) ^ reg);
    data += kWord;
    size -= kWord;
  }
  while (size > 0) {
    reg = t0[(reg ^ *data++) & 0xFF] ^ (reg >> 8);
    --size;
  }
  return ~reg;
}

}  // namespace sfx
