// LzrwCompressor: see LzrwCompress.h.
//
// The item stream is built in scratch_ with the control word of each group of 16 items
// reserved in front of the group and filled in when the group is complete. Building stops
// as soon as the items reach the size of a stored block, which then replaces them.
#include "tools/parvane/LzrwCompress.h"

#include <cstring>

namespace parvane {

namespace {

constexpr size_t kMinMatch = 3;
constexpr size_t kMaxMatch = 18;
constexpr size_t kMaxDistance = 4095;
constexpr size_t kMinRun = 16;
constexpr size_t kMaxRun = 4111;
// Longest item plus a control word: room the builder keeps in front of its stop mark.
constexpr size_t kItemSlack = 2 + 4;

inline unsigned Hash3(const uint8_t* p, unsigned bits) {
  const uint32_t v = uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
  return (v * 2654435761u) >> (32 - bits);
}

}  // namespace

LzrwCompressor::LzrwCompressor()
    : table_(size_t{1} << kHashBits), scratch_(kMaxInput + 1 + kItemSlack + 16) {}

size_t LzrwCompressor::CompressBlock(const uint8_t* in, size_t n, uint8_t* out) {
  const size_t stored_size = n + 1;
  std::memset(table_.data(), 0, table_.size() * sizeof(uint16_t));

  uint8_t* s = scratch_.data();
  s[0] = kCompressedBlock;
  size_t control_at = 1;  // where the current group's control word goes
  unsigned control = 0;
  unsigned items = 0;    // items in the current group
  size_t op = 3;
  size_t ip = 0;
  bool gave_up = false;

  auto start_item = [&]() {
    if (items == 16) {
      s[control_at] = static_cast<uint8_t>(control >> 8);
      s[control_at + 1] = static_cast<uint8_t>(control);
      control_at = op;
      op += 2;
      control = 0;
      items = 0;
    }
  };

  while (ip < n) {
    if (op + kItemSlack >= stored_size) {
      gave_up = true;
      break;
    }
    const size_t left = n - ip;
    // A run of equal bytes.
    if (left >= kMinRun && in[ip] == in[ip + 1] && in[ip] == in[ip + kMinRun - 1]) {
      size_t run = 1;
      const size_t most = left < kMaxRun ? left : kMaxRun;
      while (run < most && in[ip + run] == in[ip]) ++run;
      if (run >= kMinRun) {
        start_item();
        const size_t code = run - kMinRun;
        s[op] = 0;
        s[op + 1] = static_cast<uint8_t>(code >> 8);
        s[op + 2] = static_cast<uint8_t>(code);
        s[op + 3] = in[ip];
        op += 4;
        control |= 0x8000u >> items;
        ++items;
        ip += run;
        continue;
      }
    }
    if (left >= kMinMatch) {
      const unsigned h = Hash3(in + ip, kHashBits);
      const size_t candidate = table_[h];
      table_[h] = static_cast<uint16_t>(ip + 1);
      if (candidate != 0) {
        const size_t q = candidate - 1;
        const size_t distance = ip - q;
        if (distance <= kMaxDistance && in[q] == in[ip] && in[q + 1] == in[ip + 1] &&
            in[q + 2] == in[ip + 2]) {
          size_t len = kMinMatch;
          const size_t most = left < kMaxMatch ? left : kMaxMatch;
          while (len < most && in[q + len] == in[ip + len]) ++len;
          start_item();
          s[op] = static_cast<uint8_t>(distance >> 4);
          s[op + 1] = static_cast<uint8_t>(((distance & 15) << 4) | (len - kMinMatch));
          op += 2;
          control |= 0x8000u >> items;
          ++items;
          // Enter the positions the copy covers, so later text can refer to them.
          const size_t end = ip + len;
          for (size_t p = ip + 1; p < end && n - p >= kMinMatch; ++p)
            table_[Hash3(in + p, kHashBits)] = static_cast<uint16_t>(p + 1);
          ip = end;
          continue;
        }
      }
    }
    start_item();
    s[op++] = in[ip++];
    ++items;
  }

  if (!gave_up && op < stored_size) {
    s[control_at] = static_cast<uint8_t>(control >> 8);
    s[control_at + 1] = static_cast<uint8_t>(control);
    std::memcpy(out, s, op);
    return op;
  }
  out[0] = 0x80;  // stored block
  if (n != 0) std::memcpy(out + 1, in, n);
  return stored_size;
}

}  // namespace parvane
