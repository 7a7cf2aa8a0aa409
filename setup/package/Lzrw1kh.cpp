// LZRW1/KH block decoder; see Lzrw1kh.h for the block format.
//
// Invariants of the loop: ip <= inSize and op <= limit at every step; each item checks
// the input it needs ("remaining < n") and the output room it needs before touching either
// buffer. The fast paths (16 literals under an all-zero control word, a copy in 8-byte
// chunks when the distance is at least 8) produce exactly what the one-byte-at-a-time
// definition produces.
#include "setup/package/Lzrw1kh.h"

#include <cstring>

namespace LZRW1KH {

namespace {

constexpr size_t kCopyChunk = 8;
constexpr size_t kMaxCopyLength = 18;  // (15) + 3
constexpr size_t kCopyOverrun = 3 * kCopyChunk;  // bytes a chunked copy may write
static_assert(kCopyOverrun >= kMaxCopyLength, "a chunked copy must cover the longest copy");

inline void Copy8(uint8_t* dst, const uint8_t* src) { std::memcpy(dst, src, kCopyChunk); }

}  // namespace

#define LZRW_CHECK(cond)                        \
  do {                                          \
    if (!(cond)) return {DecodeStatus::kBadData, 0}; \
  } while (0)

DecodeResult DecodeBlock(const uint8_t* in, size_t inSize, uint8_t* out, size_t outCapacity) {
  LZRW_CHECK(inSize >= 1);  // a block without its kind byte
  const size_t limit = outCapacity < kMaxDecodedBlock ? outCapacity : kMaxDecodedBlock;

  if (in[0] == kStoredBlock) {
    const size_t n = inSize - 1;
    LZRW_CHECK(limit >= n);
    if (n != 0) std::memcpy(out, in + 1, n);
    return {DecodeStatus::kOk, n};
  }

  LZRW_CHECK(inSize >= 3);  // the first control word
  unsigned control = (unsigned{in[1]} << 8) | in[2];
  unsigned bits = 16;
  size_t ip = 3;
  size_t op = 0;

  while (ip < inSize) {
    if (bits == 0) {
      LZRW_CHECK(inSize - ip >= 2);
      control = (unsigned{in[ip]} << 8) | in[ip + 1];
      ip += 2;
      bits = 16;
    }
    if (bits == 16 && control == 0 && inSize - ip >= 16 && limit - op >= 16) {
      // Sixteen literals: every one of them would pass the loop test on its own.
      std::memcpy(out + op, in + ip, 16);
      ip += 16;
      op += 16;
      bits = 0;
      continue;
    }

    if ((control & 0x8000u) == 0) {
      LZRW_CHECK(inSize - ip >= 1);  // a control word that no item follows
      LZRW_CHECK(limit - op >= 1);
      out[op++] = in[ip++];
    } else {
      LZRW_CHECK(inSize - ip >= 2);
      const unsigned b0 = in[ip];
      const unsigned b1 = in[ip + 1];
      const size_t distance = (b0 << 4) | (b1 >> 4);
      if (distance == 0) {
        // Run: b1 < 16 here, so the length is 16 .. 4111.
        LZRW_CHECK(inSize - ip >= 4);
        const size_t length = ((size_t{b1} << 8) | in[ip + 2]) + 16;
        LZRW_CHECK(limit - op >= length);
        std::memset(out + op, in[ip + 3], length);
        ip += 4;
        op += length;
      } else {
        const size_t length = (b1 & 15u) + 3;
        LZRW_CHECK(op >= distance);  // no reference before the block's first byte
        LZRW_CHECK(limit - op >= length);
        uint8_t* dst = out + op;
        const uint8_t* src = dst - distance;
        if (distance >= kCopyChunk && outCapacity - op >= kCopyOverrun) {
          // Each chunk's source lies wholly before its destination, so chunked copying
          // equals copying byte by byte.
          Copy8(dst, src);
          if (length > kCopyChunk) {
            Copy8(dst + 8, src + 8);
            if (length > 2 * kCopyChunk) Copy8(dst + 16, src + 16);
          }
        } else if (distance == 1) {
          std::memset(dst, *src, length);
        } else {
          for (size_t k = 0; k < length; ++k) dst[k] = src[k];
        }
        ip += 2;
        op += length;
      }
    }
    control = (control << 1) & 0xFFFFu;
    --bits;
  }
  return {DecodeStatus::kOk, op};
}

#undef LZRW_CHECK

}  // namespace LZRW1KH
