// CRC-32 with table lookups, in three gears:
//  - long runs are "braided": five independent registers each take every fifth 8-byte
//    word, so the five lookup chains run side by side in the processor. A lane's word
//    is pushed through the register as if followed by the 32 bytes of the other lanes
//    (tables kBraid); the last block folds the five registers back into one;
//  - words of 8 bytes use "slicing by 8": table k holds the CRC of byte i followed by
//    k zero bytes, so eight bytes fold in with eight independent lookups;
//  - single bytes (head up to 8-byte alignment, tail) use the classic table.
// All tables are constexpr (16 KiB of read-only data); nothing is allocated.
//
// On x86 processors with carry-less multiplication (PCLMULQDQ, asked once at run time)
// runs of 64 bytes and more are folded instead: four 128-bit accumulators each take
// every fourth 16-byte block. In the bit-reflected order of this CRC a register's low
// 64 bits are the higher-degree half H of its polynomial and the high 64 bits the lower
// half L; moving an accumulator N bits further along the message multiplies it by x^N,
// and H * x^(N + 64) + L * x^N is congruent (mod P) to the two 64 x 32-bit carry-less
// products H * (x^(N + 32) mod P) * x^32 + L * (x^(N - 32) mod P) * x^32, whose reflected
// forms are exactly what the instruction yields from the reflected 33-bit constants. The
// folded 128 bits, congruent to the message so far, then go through the table loop.
// Where the processor multiplies 256-bit registers that way (VPCLMULQDQ with AVX2), runs
// of 256 bytes and more fold twice as much per instruction: four 256-bit accumulators;
// with AVX-512 runs of 512 bytes and more four times as much.
#include "extractor/core/Crc32.h"

#include <cstring>

#include "extractor/core/CpuFeatures.h"
#include "extractor/core/LittleEndian.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define PARVANE_CRC_CLMUL 1
#include <immintrin.h>
#endif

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

// The raw register over size bytes with tables (head, braids, words, tail).
uint32_t TableUpdate(uint32_t reg, const uint8_t* data, size_t size);

#ifdef PARVANE_CRC_CLMUL
// x^n mod P for the CRC's polynomial in its ordinary (not reflected) form.
constexpr uint32_t PowerMod(unsigned n) {
  uint64_t r = 1;
  for (unsigned i = 0; i < n; ++i) {
    r <<= 1;
    if (r & (uint64_t{1} << 32)) r ^= 0x104C11DB7ull;
  }
  return static_cast<uint32_t>(r);
}
constexpr uint32_t Reverse32(uint32_t v) {
  uint32_t r = 0;
  for (int i = 0; i < 32; ++i) r |= ((v >> i) & 1u) << (31 - i);
  return r;
}
// The 33-bit reflected form of a remainder (bit j holds the coefficient of x^(32 - j)).
constexpr uint64_t Reflect33(uint32_t v) { return uint64_t{Reverse32(v)} << 1; }
// The constants moving an accumulator n bits on: for its low half (the polynomial's
// high half) and its high half.
struct FoldConstants {
  uint64_t low, high;
};
constexpr FoldConstants Fold(unsigned n) { return {Reflect33(PowerMod(n + 32)), Reflect33(PowerMod(n - 32))}; }
constexpr FoldConstants kFold128 = Fold(128);
constexpr FoldConstants kFold512 = Fold(512);
constexpr FoldConstants kFold1024 = Fold(1024);
constexpr FoldConstants kFold2048 = Fold(2048);

bool HasClmul() { return Cpu().pclmul; }

__attribute__((target("pclmul,sse2"))) inline __m128i FoldBy(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

__attribute__((target("pclmul,sse2"))) inline __m128i Load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The end every width shares: the 16-byte blocks left at p (left bytes in all) are folded
// into x one by one, and the folded value is reduced by the table. *done tells how many
// bytes from data were taken.
__attribute__((target("pclmul,sse2"))) inline uint32_t FinishFold(__m128i x, __m128i k128, const uint8_t* p,
                                                                  size_t left, const uint8_t* data,
                                                                  size_t* done) {
  while (left >= 16) {
    x = _mm_xor_si128(FoldBy(x, k128), Load(p));
    p += 16;
    left -= 16;
  }
  uint8_t folded[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(folded), x);
  *done = static_cast<size_t>(p - data);
  return TableUpdate(0, folded, sizeof folded);
}

// size >= 64. Returns the raw register after the whole multiple of 16 bytes it folds;
// *done tells how many bytes that was.
__attribute__((target("pclmul,sse2"), force_align_arg_pointer)) uint32_t ClmulUpdate(
    uint32_t reg, const uint8_t* data, size_t size, size_t* done) {
  const __m128i k512 = _mm_set_epi64x(static_cast<long long>(kFold512.high), static_cast<long long>(kFold512.low));
  const __m128i k128 = _mm_set_epi64x(static_cast<long long>(kFold128.high), static_cast<long long>(kFold128.low));
  const uint8_t* p = data;
  __m128i x0 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(reg)));
  __m128i x1 = Load(p + 16);
  __m128i x2 = Load(p + 32);
  __m128i x3 = Load(p + 48);
  p += 64;
  size_t left = size - 64;
  while (left >= 64) {
    x0 = _mm_xor_si128(FoldBy(x0, k512), Load(p));
    x1 = _mm_xor_si128(FoldBy(x1, k512), Load(p + 16));
    x2 = _mm_xor_si128(FoldBy(x2, k512), Load(p + 32));
    x3 = _mm_xor_si128(FoldBy(x3, k512), Load(p + 48));
    p += 64;
    left -= 64;
  }
  __m128i x = _mm_xor_si128(FoldBy(x0, k128), x1);
  x = _mm_xor_si128(FoldBy(x, k128), x2);
  x = _mm_xor_si128(FoldBy(x, k128), x3);
  return FinishFold(x, k128, p, left, data, done);
}

// The same folding two blocks at a time in 256-bit registers, where the processor has
// carry-less multiplication of 256-bit registers (and the system saves them): four
// accumulators of two 16-byte lanes each take every eighth block, so a round folds 128
// bytes. size >= 256; the lanes end up folded into one 128-bit register in message
// order, and the rest of the run goes on as in ClmulUpdate.
bool HasWideClmul() { return Cpu().vpclmulqdq && Cpu().avx2 && HasClmul(); }

#define PARVANE_CRC_WIDE __attribute__((target("vpclmulqdq,avx2,pclmul,sse2")))

PARVANE_CRC_WIDE inline __m256i FoldWide(__m256i x, __m256i k) {
  return _mm256_xor_si256(_mm256_clmulepi64_epi128(x, k, 0x00), _mm256_clmulepi64_epi128(x, k, 0x11));
}

PARVANE_CRC_WIDE inline __m256i LoadWide(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

PARVANE_CRC_WIDE __attribute__((force_align_arg_pointer)) uint32_t WideClmulUpdate(
    uint32_t reg, const uint8_t* data, size_t size, size_t* done) {
  const __m256i k1024 = _mm256_set_epi64x(
      static_cast<long long>(kFold1024.high), static_cast<long long>(kFold1024.low),
      static_cast<long long>(kFold1024.high), static_cast<long long>(kFold1024.low));
  const __m128i k128 = _mm_set_epi64x(static_cast<long long>(kFold128.high), static_cast<long long>(kFold128.low));
  const uint8_t* p = data;
  __m256i y0 = _mm256_xor_si256(LoadWide(p), _mm256_setr_epi32(static_cast<int>(reg), 0, 0, 0, 0, 0, 0, 0));
  __m256i y1 = LoadWide(p + 32);
  __m256i y2 = LoadWide(p + 64);
  __m256i y3 = LoadWide(p + 96);
  p += 128;
  size_t left = size - 128;
  while (left >= 128) {
    y0 = _mm256_xor_si256(FoldWide(y0, k1024), LoadWide(p));
    y1 = _mm256_xor_si256(FoldWide(y1, k1024), LoadWide(p + 32));
    y2 = _mm256_xor_si256(FoldWide(y2, k1024), LoadWide(p + 64));
    y3 = _mm256_xor_si256(FoldWide(y3, k1024), LoadWide(p + 96));
    p += 128;
    left -= 128;
  }
  // The eight lanes in message order: the low half of a register comes first.
  const __m256i ys[4] = {y0, y1, y2, y3};
  __m128i x = _mm256_castsi256_si128(y0);
  for (int i = 0; i < 4; ++i) {
    if (i > 0) x = _mm_xor_si128(FoldBy(x, k128), _mm256_castsi256_si128(ys[i]));
    x = _mm_xor_si128(FoldBy(x, k128), _mm256_extracti128_si256(ys[i], 1));
  }
  return FinishFold(x, k128, p, left, data, done);
}

// Four lanes a register in 512-bit registers (AVX-512 with VPCLMULQDQ, and the system
// saving them): four accumulators take every sixteenth block, 256 bytes a round.
// size >= 512.
bool HasWidestClmul() { return Cpu().avx512f && HasWideClmul(); }

#define PARVANE_CRC_WIDEST __attribute__((target("avx512f,vpclmulqdq,avx2,pclmul,sse2")))

PARVANE_CRC_WIDEST inline __m512i FoldWidest(__m512i x, __m512i k) {
  return _mm512_xor_si512(_mm512_clmulepi64_epi128(x, k, 0x00), _mm512_clmulepi64_epi128(x, k, 0x11));
}

PARVANE_CRC_WIDEST inline __m512i LoadWidest(const uint8_t* p) { return _mm512_loadu_si512(p); }

PARVANE_CRC_WIDEST __attribute__((force_align_arg_pointer)) uint32_t WidestClmulUpdate(
    uint32_t reg, const uint8_t* data, size_t size, size_t* done) {
  const long long h = static_cast<long long>(kFold2048.high), l = static_cast<long long>(kFold2048.low);
  const __m512i k2048 = _mm512_set_epi64(h, l, h, l, h, l, h, l);
  const __m128i k128 = _mm_set_epi64x(static_cast<long long>(kFold128.high), static_cast<long long>(kFold128.low));
  const uint8_t* p = data;
  __m512i z0 = _mm512_xor_si512(LoadWidest(p), _mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<int>(reg)));
  __m512i z1 = LoadWidest(p + 64);
  __m512i z2 = LoadWidest(p + 128);
  __m512i z3 = LoadWidest(p + 192);
  p += 256;
  size_t left = size - 256;
  while (left >= 256) {
    z0 = _mm512_xor_si512(FoldWidest(z0, k2048), LoadWidest(p));
    z1 = _mm512_xor_si512(FoldWidest(z1, k2048), LoadWidest(p + 64));
    z2 = _mm512_xor_si512(FoldWidest(z2, k2048), LoadWidest(p + 128));
    z3 = _mm512_xor_si512(FoldWidest(z3, k2048), LoadWidest(p + 192));
    p += 256;
    left -= 256;
  }
  // The sixteen lanes in message order: lane 0 of a register comes first.
  uint8_t lanes[256];
  _mm512_storeu_si512(lanes, z0);
  _mm512_storeu_si512(lanes + 64, z1);
  _mm512_storeu_si512(lanes + 128, z2);
  _mm512_storeu_si512(lanes + 192, z3);
  __m128i x = Load(lanes);
  for (int i = 1; i < 16; ++i) x = _mm_xor_si128(FoldBy(x, k128), Load(lanes + 16 * i));
  return FinishFold(x, k128, p, left, data, done);
}
#endif

}  // namespace

const uint32_t* Crc32Table() { return kTables.slice[0]; }

uint32_t Crc32Update(uint32_t crc, const uint8_t* data, size_t size) {
  uint32_t reg = ~crc;
#ifdef PARVANE_CRC_CLMUL
  if (size >= 512 && HasWidestClmul()) {
    size_t done = 0;
    reg = WidestClmulUpdate(reg, data, size, &done);
    data += done;
    size -= done;
  } else if (size >= 256 && HasWideClmul()) {
    size_t done = 0;
    reg = WideClmulUpdate(reg, data, size, &done);
    data += done;
    size -= done;
  } else if (size >= 64 && HasClmul()) {
    size_t done = 0;
    reg = ClmulUpdate(reg, data, size, &done);
    data += done;
    size -= done;
  }
#endif
  return ~TableUpdate(reg, data, size);
}

uint32_t Crc32UpdateTables(uint32_t crc, const uint8_t* data, size_t size) {
  return ~TableUpdate(~crc, data, size);
}

namespace {

uint32_t TableUpdate(uint32_t reg, const uint8_t* data, size_t size) {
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
  return reg;
}

}  // namespace

}  // namespace sfx
