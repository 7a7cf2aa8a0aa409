// A model-built Deflate stream for the decoder's tests, without any compressor: random
// literals and matches (lengths 3..258, distances up to the full 32768, which zlib never
// emits) written with fixed codes, mixed with stored blocks, next to the output they
// stand for. Needs no zlib and no gtest, so the Windows build's tests use it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sfx {
namespace inflate_model {

struct Stream {
  std::vector<uint8_t> packed;
  std::vector<uint8_t> plain;
};

class Writer {
 public:
  void Bits(uint32_t value, unsigned n) {
    for (unsigned i = 0; i < n; ++i) Bit((value >> i) & 1);
  }
  void Code(uint32_t code, unsigned n) {
    for (unsigned i = n; i-- > 0;) Bit((code >> i) & 1);
  }
  void Align() {
    while (bitPos_ != 0) Bit(0);
  }
  std::vector<uint8_t> bytes;

 private:
  void Bit(uint32_t b) {
    if (bitPos_ == 0) bytes.push_back(0);
    bytes.back() |= static_cast<uint8_t>(b << bitPos_);
    bitPos_ = (bitPos_ + 1) & 7;
  }
  unsigned bitPos_ = 0;
};

// RFC 1951, 3.2.6: the fixed literal/length code.
inline void FixedSymbol(Writer& w, unsigned sym) {
  if (sym < 144) w.Code(0x30 + sym, 8);
  else if (sym < 256) w.Code(0x190 + sym - 144, 9);
  else if (sym < 280) w.Code(sym - 256, 7);
  else w.Code(0xC0 + sym - 280, 8);
}

// RFC 1951, 3.2.5: length 3..258 and distance 1..32768 as code and extra bits.
inline void FixedMatch(Writer& w, unsigned len, unsigned dist) {
  static const uint16_t kLenBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                        31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static const uint8_t kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                        2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  static const uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                         33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                         1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  static const uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
  unsigned lc = 28;
  while (kLenBase[lc] > len) --lc;  // 258 has its own code (285); 227..257 use 284
  FixedSymbol(w, 257 + lc);
  w.Bits(len - kLenBase[lc], kLenExtra[lc]);
  unsigned dc = 29;
  while (kDistBase[dc] > dist) --dc;
  w.Code(dc, 5);
  w.Bits(dist - kDistBase[dc], kDistExtra[dc]);
}

// At least `size` bytes of output from `seed`: fixed blocks of literals and matches, with
// a stored block now and then. Distances reach as far back as the output allows, up to
// 32768; a quarter of them are long (over 30000).
inline Stream Build(uint32_t seed, size_t size) {
  Stream s;
  Writer w;
  uint32_t x = seed * 2654435761u + 1;
  auto next = [&x]() {
    x = x * 1103515245u + 12345u;
    return x >> 8;
  };
  while (s.plain.size() < size) {
    if (next() % 5 == 0) {
      // Stored block of 0..3000 bytes.
      unsigned n = next() % 3001;
      w.Bits(0, 1);  // not the last block: that one follows the loop
      w.Bits(0, 2);
      w.Align();
      w.Bits(n, 16);
      w.Bits(n ^ 0xFFFF, 16);
      for (unsigned i = 0; i < n; ++i) {
        uint8_t b = static_cast<uint8_t>(next());
        w.Bits(b, 8);
        s.plain.push_back(b);
      }
    } else {
      w.Bits(0, 1);  // not the last block: that one follows the loop
      w.Bits(1, 2);
      for (int i = 0; i < 4000; ++i) {
        size_t have = s.plain.size();
        if (have >= 1 && next() % 3 != 0) {
          size_t reach = have < 32768 ? have : 32768;
          unsigned dist;
          switch (next() % 4) {
            case 0: dist = static_cast<unsigned>(reach - next() % (reach < 2000 ? reach : 2000)); break;
            case 1: dist = 1 + next() % 8; break;
            default: dist = 1 + next() % 400; break;
          }
          if (dist > reach) dist = static_cast<unsigned>(reach);
          if (dist == 0) dist = 1;
          unsigned len = next() % 4 == 0 ? 3 + next() % 256 : 3 + next() % 20;
          FixedMatch(w, len, dist);
          for (unsigned k = 0; k < len; ++k) s.plain.push_back(s.plain[s.plain.size() - dist]);
        } else {
          uint8_t b = static_cast<uint8_t>("ParvaneSFX \r\n\0\xff"[next() % 15]);
          FixedSymbol(w, b);
          s.plain.push_back(b);
        }
      }
      FixedSymbol(w, 256);
    }
  }
  // The final block: one fixed-code literal.
  w.Bits(1, 1);
  w.Bits(1, 2);
  FixedSymbol(w, '!');
  s.plain.push_back('!');
  FixedSymbol(w, 256);
  w.Align();
  s.packed = w.bytes;
  return s;
}

// Bit-at-a-time CRC-32, straight from the definition: the reference for the tables.
inline uint32_t ReferenceCrc(const std::vector<uint8_t>& data) {
  uint32_t c = 0xFFFFFFFFu;
  for (uint8_t b : data) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
  }
  return ~c;
}

}  // namespace inflate_model
}  // namespace sfx
