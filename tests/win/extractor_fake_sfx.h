// Self-extracting files in memory for the extractor's tests: the program part is the least
// of a 64-bit Windows image that the extractor's header search accepts, 0x400 bytes; the
// tests append the header and the archive they need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace fakesfx {

inline void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// "MZ" and a PE header with one section.
inline std::vector<uint8_t> ProgramImage() {
  std::vector<uint8_t> b(0x400, 0);
  b[0] = 'M';
  b[1] = 'Z';
  Put32(b, 0x3C, 0x80);
  std::memcpy(&b[0x80], "PE\0\0", 4);
  Put16(b, 0x86, 1);                // one section
  Put16(b, 0x94, 240);              // optional header size
  Put16(b, 0x98, 0x20B);            // PE32+
  Put32(b, 0x98 + 60, 0x200);       // size of headers
  Put32(b, 0x98 + 240 + 16, 0x200); // the section's raw size
  return b;
}

}  // namespace fakesfx
