// DecodeBlock over arbitrary bytes. The input and the output buffer are heap blocks of
// exactly their size, so AddressSanitizer's red zones act as guards on both ends. The
// output capacity varies with the first input byte (to reach the paths near a full
// buffer), and every successful decode is compared with a plain one-item-at-a-time
// decoder written from the format's definition.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "setup/package/Lzrw1kh.h"

namespace {

// Returns false for malformed input; follows the block format literally.
bool Reference(const uint8_t* in, size_t m, size_t limit, std::vector<uint8_t>& out) {
  out.clear();
  if (m == 0) return false;
  if (in[0] == 0x80) {
    if (m - 1 > limit) return false;
    out.assign(in + 1, in + m);
    return true;
  }
  if (m < 3) return false;
  unsigned control = (in[1] << 8) | in[2];
  int bits = 16;
  size_t i = 3;
  while (i < m) {
    if (bits == 0) {
      if (m - i < 2) return false;
      control = (in[i] << 8) | in[i + 1];
      i += 2;
      bits = 16;
    }
    if (!(control & 0x8000)) {
      if (i >= m || out.size() + 1 > limit) return false;
      out.push_back(in[i++]);
    } else {
      if (m - i < 2) return false;
      const size_t distance = in[i] * 16 + in[i + 1] / 16;
      if (distance == 0) {
        if (m - i < 4) return false;
        const size_t length = in[i + 1] * 256 + in[i + 2] + 16;
        if (out.size() + length > limit) return false;
        out.insert(out.end(), length, in[i + 3]);
        i += 4;
      } else {
        const size_t length = in[i + 1] % 16 + 3;
        if (distance > out.size() || out.size() + length > limit) return false;
        for (size_t k = 0; k < length; ++k) out.push_back(out[out.size() - distance]);
        i += 2;
      }
    }
    control = (control << 1) & 0xFFFF;
    --bits;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // First byte: output capacity (255 means the reader's 32784 bytes); the rest: the block.
  const size_t capacity = data[0] == 255 ? 32784 : size_t{data[0]} * 129;
  const size_t m = size - 1;
  uint8_t* in = static_cast<uint8_t*>(std::malloc(m == 0 ? 1 : m));
  if (m != 0) std::memcpy(in, data + 1, m);
  uint8_t* out = static_cast<uint8_t*>(std::malloc(capacity == 0 ? 1 : capacity));

  const LZRW1KH::DecodeResult r = LZRW1KH::DecodeBlock(in, m, out, capacity);
  std::vector<uint8_t> expected;
  const size_t limit = capacity < 32768 ? capacity : 32768;
  const bool ok = Reference(in, m, limit, expected);
  if (ok != (r.status == LZRW1KH::DecodeStatus::kOk)) std::abort();
  if (ok && (r.length != expected.size() ||
             (r.length != 0 && std::memcmp(out, expected.data(), r.length) != 0)))
    std::abort();
  std::free(in);
  std::free(out);
  return 0;
}
