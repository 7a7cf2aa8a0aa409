// CRC-32 of the ZIP format: the ISO 3309 / ITU-T V.42 polynomial in reflected form
// (0xEDB88320), start value all ones, complemented at the end.
//
// The lookup tables are computed at compile time; nothing is allocated and nothing can
// fail. Crc32Table() exposes the classic single table, which the ZIP encryption's key
// schedule needs too.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sfx {

// The 256-entry table of the reflected polynomial: entry i is the CRC register after
// shifting the byte i through it.
const uint32_t* Crc32Table();

// Continues a finished CRC value (0 for no data yet) over size bytes and returns the
// new finished value, so Crc32Update(Crc32Update(0, a), b) == CRC of a followed by b.
uint32_t Crc32Update(uint32_t crc, const uint8_t* data, size_t size);

// The same with tables only: what Crc32Update does on processors without carry-less
// multiplication (exposed so that the tests reach it on any processor).
uint32_t Crc32UpdateTables(uint32_t crc, const uint8_t* data, size_t size);

// One step of the raw register (not complemented): the form the encryption keys use.
inline uint32_t Crc32Byte(uint32_t reg, uint8_t byte) {
  return Crc32Table()[(reg ^ byte) & 0xFF] ^ (reg >> 8);
}

// The per-entry accumulator: reset before an entry, updated over every piece of output,
// compared with the central directory's CRC at the end.
class Crc32 {
 public:
  void Reset() { value_ = 0; }
  void Update(const uint8_t* data, size_t size) { value_ = Crc32Update(value_, data, size); }
  uint32_t Value() const { return value_; }

 private:
  uint32_t value_ = 0;  // finished CRC of the bytes so far
};

}  // namespace sfx
