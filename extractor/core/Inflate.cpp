// Deflate decoder: block loop, stored blocks, code tables of fixed and dynamic blocks,
// and the decoding of literals and matches.
//
// Output buffer. The 32 KiB window of history is kept in a straight buffer rather than a
// ring: bytes [0, kHistory) hold the 32768 bytes before the output area, and new output
// goes into [kHistory, kHistory + kArea). Every time 32768 new bytes have gathered they
// are flushed; when the whole area has been flushed its last 32768 bytes move down to
// become the history of the next round. So a match's source always lies in one piece
// right behind its destination (no wrap), and a copy may write a few bytes past the
// match's end (kSlack) into space that holds no history yet. A symbol is always finished
// before the flush it completes: the output may run up to one match past a flush point.
//
// Bit buffer: a 64-bit word holding `bit_count` valid bits, least-significant first (on
// a 32-bit processor the compiler pairs two registers). Bits above bit_count are either
// zero or, after a fast refill, the low bits of the byte at `in` (the same bits a later
// refill ORs in again), so peeking above bit_count never sees anything but the real next
// bits or zeros.
//
// Two decoding paths share the state:
//  - the fast loop runs while at least 8 input bytes remain in the span and the output
//    has not reached the next flush point (it reads the abort flag when it starts and
//    when it stops, so a set flag stops it within 32 KiB of output); it refills the bit
//    buffer to 56+ bits once per symbol (one 8-byte load, or up to 7 decrypted bytes),
//    which covers the longest literal/length code with its extra bits plus the longest
//    distance code with its extra bits (15 + 5 + 15 + 13 = 48), or four literals of
//    first-level codes (4 x 10), and looks up the next symbol before a match is copied.
//    Its match copies move 8, 16 or 32 bytes at a time and may overshoot the match's end
//    (into kSlack). Plain input on x86 processors with BMI2 runs a copy of the loop
//    compiled for those instructions;
//  - the careful path (block headers, code lengths, and symbols near the span's end)
//    loads a word at a time while 8 input bytes remain in the span, and otherwise reads
//    one byte at a time, only when the code being decoded needs it (a table slot tells
//    how many bits it takes); it asks for the next span when the current one is used
//    up, and copies matches byte by byte, exactly.
// Invariants: kHistory <= flush_start <= pos < flush_start + 32768 between symbols
// (pos may reach flush_start + 32768 + 257 inside a symbol, until the flush that follows
// it); bit_count <= 63; in <= end.
#include "extractor/core/Inflate.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>

#include "extractor/core/CpuFeatures.h"
#include "extractor/core/InflateTables.h"
#include "extractor/core/LittleEndian.h"

namespace sfx {

using namespace inflate_tables;

namespace {

constexpr size_t kWindow = kInflateWindowSize;  // history a match may reach; flush size
constexpr size_t kHistory = kWindow;
constexpr size_t kArea = 4 * kWindow;           // output area: four flushes per move
constexpr size_t kMaxMatch = 258;
// Bytes a fast match copy may write behind the match's end (its steps are 32 bytes at
// most).
constexpr size_t kCopyOvershoot = 32;
constexpr size_t kSlack = kMaxMatch + kCopyOvershoot + 16;
constexpr size_t kBufferSize = kHistory + kArea + kSlack;
constexpr size_t kFastInput = 8;  // bytes a fast refill may read
static_assert(kArea % kWindow == 0, "the output area holds whole flushes");
static_assert(kArea >= kHistory, "the area's tail becomes the next history");
constexpr unsigned kCodeLengthOrder[kCodeLenSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                        11, 4,  12, 3, 13, 2, 14, 1, 15};

// Checks a condition on untrusted input; returns the status when it fails.
#define INFLATE_REQUIRE(cond, status) \
  do {                                \
    if (!(cond)) return (status);     \
  } while (0)

inline uint64_t Mask(unsigned bits) { return (uint64_t{1} << bits) - 1; }

inline void Copy8(uint8_t* dst, const uint8_t* src) {
  uint64_t v;
  std::memcpy(&v, src, 8);
  std::memcpy(dst, &v, 8);
}
// 16 bytes as one value: a vector register where the processor has them; GCC and clang
// split it into words where it has none. (Never passed or returned by value: that
// would change the 32-bit calling convention with the instruction set.)
typedef uint8_t Bytes16 __attribute__((vector_size(16)));
inline void Copy16(uint8_t* dst, const uint8_t* src) {
  Bytes16 v;
  std::memcpy(&v, src, 16);
  std::memcpy(dst, &v, 16);
}
inline void Copy32(uint8_t* dst, const uint8_t* src) {
  Bytes16 a, b;
  std::memcpy(&a, src, 16);
  std::memcpy(&b, src + 16, 16);
  std::memcpy(dst, &a, 16);
  std::memcpy(dst + 16, &b, 16);
}

// Copies a match of len bytes (1..258) to dst from dist bytes behind it (dist >= 1), in
// Deflate's byte order: a source closer than len repeats its pattern. Writes dst[0, len)
// and may also write up to kCopyOvershoot bytes behind it; those bytes are garbage that
// later output overwrites, so the caller guarantees that no history lies there.
inline void FastCopy(uint8_t* dst, size_t dist, size_t len) {
  const uint8_t* src = dst - dist;
  uint8_t* const stop = dst + len;
  if (dist >= 32) {
    // Most matches: 32 bytes in one go (both halves read before either is written, so a
    // match of up to 32 bytes takes no decision on its length), and so on, each step
    // reading bytes at least 32 behind what it writes.
    do {
      Copy32(dst, src);
      dst += 32;
      src += 32;
    } while (dst < stop);
  } else if (dist >= 16) {
    // Every 16-byte step reads bytes at least 16 behind what it writes: all final.
    do {
      Copy16(dst, src);
      dst += 16;
      src += 16;
    } while (dst < stop);
  } else if (dist >= 8) {
    do {
      Copy8(dst, src);
      dst += 8;
      src += 8;
    } while (dst < stop);
  } else if (dist == 1) {
    Bytes16 v = Bytes16{} + src[0];
    do {
      std::memcpy(dst, &v, 16);
      std::memcpy(dst + 16, &v, 16);
      dst += 32;
    } while (dst < stop);
  } else {
    // Period dist < 8: the first 8 bytes, byte by byte, hold the pattern; from then on
    // the same 8 bytes repeat every `step` bytes, the largest multiple of dist up to 8.
    static constexpr uint8_t kStep[8] = {0, 8, 8, 6, 8, 5, 6, 7};  // 8 - 8 % dist
    for (size_t i = 0; i < 8; ++i) dst[i] = src[i];
    uint64_t v;
    std::memcpy(&v, dst, 8);
    const size_t step = kStep[dist];
    for (dst += step; dst < stop; dst += step) std::memcpy(dst, &v, 8);
  }
}

}  // namespace

// Everything the decoder needs, in one heap block taken by the Inflater's constructor.
struct InflateState {
  uint8_t buffer[kBufferSize];
  uint32_t lit_len[kLitLenCapacity];
  uint32_t dist[kDistCapacity];
  uint32_t code_len[kCodeLenCapacity];
  uint32_t fixed_lit_len[kFixedLitLenCapacity];
  uint32_t fixed_dist[kFixedDistCapacity];
  uint8_t lengths[kLitLenSymbols + kDistSymbols];
  bool fixed_built;          // fixed tables are built and kept for the worker run
  unsigned fixed_lit_len_root;  // kLitLenRoot once built
  unsigned fixed_dist_root;     // kDistRoot once built

  // Per entry.
  const uint8_t* in;         // next unread input byte
  const uint8_t* end;        // end of the current span
  const uint8_t* span_start;  // start of the current span (for TotalIn)
  uint64_t spans_before;      // bytes of the spans already left behind
  uint64_t bit_buf;
  unsigned bit_count;         // 0..63
  size_t pos;                // next output byte in buffer: kHistory..kHistory + kArea + 257
  size_t flush_start;        // first byte not flushed yet: kHistory..kHistory + kArea - 32768
  size_t origin;             // the entry's first byte in buffer, 0 once it has moved below
  uint64_t flushed;          // bytes of this entry already flushed
  const InflateIo* io;
  ZipCrypto* keys;           // null: input is not encrypted
  std::atomic<int>* abort;   // the caller's flag, or no_abort
  std::atomic<int> no_abort;  // stands in when the caller gives no flag
  Crc32* crc;

  bool Aborted() const { return abort->load(std::memory_order_relaxed) != 0; }

  // Moves to the next input span; on false the abort flag is set (input ran out).
  bool NextSpan() {
    spans_before += static_cast<uint64_t>(end - span_start);
    for (;;) {
      const uint8_t* next = nullptr;
      const uint8_t* last = nullptr;
      if (io->next_input == nullptr || !io->next_input(io->context, &next, &last) ||
          next == nullptr || last < next) {
        abort->store(1);
        in = end = span_start = nullptr;
        return false;
      }
      in = span_start = next;
      end = last;
      if (in != end) return true;
    }
  }

  // Reads one byte into the bit buffer (needs bit_count <= 56).
  InflateStatus PullByte() {
    if (in == end && !NextSpan()) return InflateStatus::kInputAborted;
    uint8_t b = *in++;
    if (keys != nullptr) b = keys->DecryptByte(b);
    // A fast refill may have left this byte's low bits above bit_count already; they
    // are the same bits, so OR keeps them right.
    bit_buf |= static_cast<uint64_t>(b) << bit_count;
    bit_count += 8;
    if (Aborted()) return InflateStatus::kInputAborted;
    return InflateStatus::kOk;
  }

  // Fills the bit buffer to 56+ bits with one load when a word of plain input is left in
  // the span (block headers and code lengths then need no byte-by-byte reads). The bits
  // above bit_count become the low bits of the byte at `in`, as after a fast refill.
  bool WordRefill() {
    if (keys != nullptr || static_cast<size_t>(end - in) < kFastInput) return false;
    bit_buf |= Load64Le(in) << bit_count;
    in += (63 - bit_count) >> 3;
    bit_count |= 56;
    return true;
  }

  InflateStatus NeedBits(unsigned n) {
    if (bit_count < n && WordRefill() && Aborted()) return InflateStatus::kInputAborted;
    while (bit_count < n) {
      InflateStatus s = PullByte();
      if (s != InflateStatus::kOk) return s;
    }
    return InflateStatus::kOk;
  }

  unsigned TakeBits(unsigned n) {
    unsigned v = static_cast<unsigned>(bit_buf & Mask(n));
    bit_buf >>= n;
    bit_count -= n;
    return v;
  }

  // Decodes one code and its extra bits with the careful path: reads bytes only while
  // the slot the known bits lead to needs more of them. *entry gets the table entry,
  // *value its value plus the extra bits (the length or distance).
  InflateStatus DecodeCareful(const uint32_t* table, unsigned root, uint32_t* entry,
                              unsigned* value) {
    if (bit_count < 32 && WordRefill() && Aborted()) return InflateStatus::kInputAborted;
    uint32_t e;
    for (;;) {
      e = table[bit_buf & Mask(root)];
      if (EntryBits(e) <= bit_count) break;
      InflateStatus s = PullByte();
      if (s != InflateStatus::kOk) return s;
    }
    if (e & kLink) {
      bit_buf >>= root;
      bit_count -= root;
      const uint32_t* sub = table + EntryValue(e);
      unsigned width = EntryWidth(e);
      for (;;) {
        e = sub[bit_buf & Mask(width)];
        if (EntryBits(e) <= bit_count) break;
        InflateStatus s = PullByte();
        if (s != InflateStatus::kOk) return s;
      }
    }
    INFLATE_REQUIRE(!(e & kInvalid), InflateStatus::kBadData);
    unsigned bits = EntryBits(e);
    *value = EntryValue(e) + static_cast<unsigned>((bit_buf & Mask(bits)) >> EntryCodeLength(e));
    bit_buf >>= bits;
    bit_count -= bits;
    *entry = e;
    return InflateStatus::kOk;
  }

  // Hands n bytes from flush_start to the CRC and the writer.
  InflateStatus Flush(size_t n) {
    INFLATE_REQUIRE(!Aborted(), InflateStatus::kFlushAborted);
    const uint8_t* data = buffer + flush_start;
    crc->Update(data, n);
    if (io->flush != nullptr && !io->flush(io->context, data, n))
      return InflateStatus::kWriteFailed;
    flushed += n;
    flush_start += n;
    return InflateStatus::kOk;
  }

  // Called after every symbol: flushes when 32768 bytes have gathered, and when the
  // whole area is flushed moves its last 32768 bytes (and what ran past the flush
  // point) down to the history.
  InflateStatus FlushIfFull() {
    if (pos - flush_start < kWindow) return InflateStatus::kOk;
    InflateStatus s = Flush(kWindow);
    if (s != InflateStatus::kOk) return s;
    if (flush_start == kHistory + kArea) {
      std::memmove(buffer, buffer + kArea, pos - kArea);
      pos -= kArea;
      flush_start -= kArea;
      origin = origin > kArea ? origin - kArea : 0;
    }
    return InflateStatus::kOk;
  }

  // Whether a match may reach dist bytes back: not before the entry's first byte.
  bool DistanceValid(size_t dist) const { return dist <= pos - origin; }

  // The careful path's copy: exactly len bytes, byte by byte (the pattern repeats when
  // the source is closer than len).
  void CopyExact(size_t dist, size_t len) {
    uint8_t* dst = buffer + pos;
    const uint8_t* src = dst - dist;
    for (size_t i = 0; i < len; ++i) dst[i] = src[i];
    pos += len;
  }

  template <bool kDecrypt>
  __attribute__((always_inline)) inline int FastLoop(const uint32_t* lit_table, const uint32_t* dist_table);
  InflateStatus DecodeCodes(const uint32_t* lit_table, unsigned lit_root, const uint32_t* dist_table,
                            unsigned dist_root);
  InflateStatus StoredBlock();
  InflateStatus FixedBlock();
  InflateStatus DynamicBlock();
  InflateStatus Run();
};

namespace {
constexpr int kFastLeft = -1;  // the fast loop stopped: continue on the careful path
}

// Decodes symbols while enough input remains and the output has not reached the next
// flush point. Returns kFastLeft or an InflateStatus value (kOk meaning end of block).
template <bool kDecrypt>
inline int InflateState::FastLoop(const uint32_t* lit_table, const uint32_t* dist_table) {
  const uint8_t* p = in;
  const uint8_t* const limit = end;
  uint64_t buf = bit_buf;
  unsigned count = bit_count;
  uint8_t* const base = buffer;
  uint8_t* out = base + pos;
  // The symbol that starts before this point may run past it by a whole match plus a
  // copy's overshoot: kSlack keeps that inside the buffer.
  uint8_t* const out_stop = base + flush_start + kWindow;
  const uint8_t* const first = base + origin;  // matches may not reach before this
  // Every table of literal/length and distance codes has the same first-level width,
  // so the masks and the link shifts are constants.
  constexpr unsigned lit_root = kLitLenRoot;
  constexpr unsigned dist_root = kDistRoot;
  constexpr uint64_t lit_mask = (uint64_t{1} << lit_root) - 1;
  constexpr uint64_t dist_mask = (uint64_t{1} << dist_root) - 1;
  // Locals: the compiler must assume every output store may change the members.
  std::atomic<int>* const abort_flag = abort;
  ZipCrypto* const cipher = keys;
  int result = kFastLeft;

  // What a symbol's entry takes from the bit count. Plain input subtracts the whole
  // entry: only the count's low byte is kept exact (the entry's low byte is the bits it
  // consumes, and the count never drops below them), the borrows into the upper bits
  // are never looked at; that saves isolating the low byte on every symbol.
  auto Used = [](uint32_t entry) -> unsigned { return kDecrypt ? EntryBits(entry) : entry; };
  // Refills to 56+ bits; needs kFastInput bytes left.
  auto refill = [&] {
    if (kDecrypt) {
      while (count < 56) {
        buf |= static_cast<uint64_t>(cipher->DecryptByte(*p++)) << count;
        count += 8;
      }
    } else {
      const unsigned valid = count & 63;
      buf |= Load64Le(p) << valid;
      p += (63 - valid) >> 3;
      count |= 56;
    }
  };
  // Whether another symbol may start: the refill after it has its input and the output
  // is short of the flush point.
  // The abort flag is read here and when the loop ends: a run lasts at most until the
  // next flush point, 32768 bytes of output away.
  auto go_on = [&] { return static_cast<size_t>(limit - p) >= kFastInput && out < out_stop; };
  bool more = go_on() && abort_flag->load(std::memory_order_relaxed) == 0;
  if (more) refill();

  // Each round starts refilled (56+ bits) with e, the literal/length entry of the next
  // bits, already looked up: the lookup of the next symbol runs alongside the work of
  // the one before (a refill only adds bits above the ones e was read from).
  // Entries of literals, lengths, distances and links are read with e >> 16 for their
  // value: only a literal's has bit 31 above it, and a byte store drops it.
  uint32_t e = more ? lit_table[buf & lit_mask] : 0;
  while (more) {
    if (e & kLiteral) {
      // A literal found at the first level has a code of at most lit_root bits: up to
      // three more fit in the bits of this refill, and the bits left after four still
      // index the next lookup (checked below). The output may pass out_stop by three
      // bytes, well inside kSlack.
      static_assert(5 * kLitLenRoot <= 56, "four literals and a lookup per refill");
      buf >>= EntryBits(e);
      count -= Used(e);
      *out++ = static_cast<uint8_t>(e >> 16);
      e = lit_table[buf & lit_mask];
      if (e & kLiteral) {
        buf >>= EntryBits(e);
        count -= Used(e);
        *out++ = static_cast<uint8_t>(e >> 16);
        e = lit_table[buf & lit_mask];
        if (e & kLiteral) {
          buf >>= EntryBits(e);
          count -= Used(e);
          *out++ = static_cast<uint8_t>(e >> 16);
          e = lit_table[buf & lit_mask];
          if (e & kLiteral) {
            buf >>= EntryBits(e);
            count -= Used(e);
            *out++ = static_cast<uint8_t>(e >> 16);
            e = lit_table[buf & lit_mask];
          }
        }
      }
      if (!go_on()) break;
      refill();
      continue;
    }
    if (e & (kLink | kEnd | kInvalid)) {
      if (e & kLink) {
        buf >>= lit_root;
        count -= lit_root;
        e = lit_table[(e >> 16) + (buf & Mask(EntryWidth(e)))];
        if (e & kLiteral) {
          buf >>= EntryBits(e);
          count -= Used(e);
          *out++ = static_cast<uint8_t>(e >> 16);
          if (!go_on()) break;
          refill();
          e = lit_table[buf & lit_mask];
          continue;
        }
      }
      if (e & (kEnd | kInvalid)) {
        buf >>= EntryBits(e);
        count -= Used(e);
        result = static_cast<int>((e & kInvalid) ? InflateStatus::kBadData : InflateStatus::kOk);
        break;
      }
    }
    uint64_t saved = buf;
    buf >>= EntryBits(e);
    count -= Used(e);
    size_t len = (e >> 16) + static_cast<size_t>((saved & Mask(EntryBits(e))) >> EntryCodeLength(e));

    e = dist_table[buf & dist_mask];
    if (e & (kLink | kInvalid)) {
      if (e & kLink) {
        buf >>= dist_root;
        count -= dist_root;
        e = dist_table[(e >> 16) + (buf & Mask(EntryWidth(e)))];
      }
      if (e & kInvalid) {
        result = static_cast<int>(InflateStatus::kBadData);
        break;
      }
    }
    saved = buf;
    buf >>= EntryBits(e);
    count -= Used(e);
    size_t dist = (e >> 16) + static_cast<size_t>((saved & Mask(EntryBits(e))) >> EntryCodeLength(e));
    if (dist > static_cast<size_t>(out - first)) {
      result = static_cast<int>(InflateStatus::kBadData);
      break;
    }
    uint8_t* dst = out;
    out += len;
    more = go_on();
    if (more) {
      refill();
      e = lit_table[buf & lit_mask];
    }
    FastCopy(dst, dist, len);
  }
  // Stopped by the flag: the caller must not go on with the careful path, which only
  // looks at the flag after reading a byte.
  if (result == kFastLeft && abort_flag->load(std::memory_order_relaxed) != 0)
    result = static_cast<int>(InflateStatus::kInputAborted);
  in = p;
  bit_buf = buf;
  bit_count = count & 63;
  pos = static_cast<size_t>(out - base);
  return result;
}

namespace {

// The fast loop compiled three ways. Plain input on x86 processors with BMI2 (asked once
// at run time) gets a copy whose variable shifts and bit masks are single instructions.
__attribute__((noinline)) int FastLoopPlain(InflateState& st, const uint32_t* lit_table, const uint32_t* dist_table) {
  return st.FastLoop<false>(lit_table, dist_table);
}

__attribute__((noinline)) int FastLoopDecrypt(InflateState& st, const uint32_t* lit_table, const uint32_t* dist_table) {
  return st.FastLoop<true>(lit_table, dist_table);
}

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define PARVANE_INFLATE_BMI2 1
#if defined(__i386__)
#define PARVANE_INFLATE_BMI2_ATTR __attribute__((noinline, target("bmi,bmi2"), force_align_arg_pointer))
#else
#define PARVANE_INFLATE_BMI2_ATTR __attribute__((noinline, target("bmi,bmi2")))
#endif
PARVANE_INFLATE_BMI2_ATTR int FastLoopBmi2(InflateState& st, const uint32_t* lit_table,
                                           const uint32_t* dist_table) {
  return st.FastLoop<false>(lit_table, dist_table);
}

bool HasBmi2() { return Cpu().bmi && Cpu().bmi2; }
#endif

std::atomic<bool> use_portable_loop{false};

int RunFastLoop(InflateState& st, const uint32_t* lit_table, const uint32_t* dist_table) {
  if (st.keys != nullptr) return FastLoopDecrypt(st, lit_table, dist_table);
#ifdef PARVANE_INFLATE_BMI2
  if (!use_portable_loop.load(std::memory_order_relaxed) && HasBmi2())
    return FastLoopBmi2(st, lit_table, dist_table);
#endif
  return FastLoopPlain(st, lit_table, dist_table);
}

}  // namespace

void InflateUsePortableLoop(bool on) { use_portable_loop.store(on); }

InflateStatus InflateState::DecodeCodes(const uint32_t* lit_table, unsigned lit_root,
                                        const uint32_t* dist_table, unsigned dist_root) {
  assert(lit_root == kLitLenRoot && dist_root == kDistRoot);  // the fast loop's constants
  for (;;) {
    InflateStatus s;
    if (static_cast<size_t>(end - in) >= kFastInput && pos - flush_start < kWindow) {
      int r = RunFastLoop(*this, lit_table, dist_table);
      if (r != kFastLeft) return static_cast<InflateStatus>(r);
      if ((s = FlushIfFull()) != InflateStatus::kOk) return s;
      if (static_cast<size_t>(end - in) >= kFastInput) continue;
    }
    // One symbol on the careful path.
    uint32_t e;
    unsigned len;
    if ((s = DecodeCareful(lit_table, lit_root, &e, &len)) != InflateStatus::kOk) return s;
    if (e & kLiteral) {
      buffer[pos++] = static_cast<uint8_t>(len);
    } else if (e & kEnd) {
      return InflateStatus::kOk;
    } else {
      unsigned dist;
      if ((s = DecodeCareful(dist_table, dist_root, &e, &dist)) != InflateStatus::kOk) return s;
      INFLATE_REQUIRE(DistanceValid(dist), InflateStatus::kBadData);
      CopyExact(dist, len);
    }
    if ((s = FlushIfFull()) != InflateStatus::kOk) return s;
  }
}

InflateStatus InflateState::StoredBlock() {
  InflateStatus s;
  TakeBits(bit_count & 7);  // to the byte boundary
  if ((s = NeedBits(32)) != InflateStatus::kOk) return s;
  unsigned len = TakeBits(16);
  unsigned complement = TakeBits(16);
  INFLATE_REQUIRE(len == (~complement & 0xFFFF), InflateStatus::kBadData);

  // Whole bytes still in the bit buffer come first.
  while (len > 0 && bit_count >= 8) {
    buffer[pos++] = static_cast<uint8_t>(TakeBits(8));
    if ((s = FlushIfFull()) != InflateStatus::kOk) return s;
    --len;
  }
  if (len == 0) return InflateStatus::kOk;
  bit_buf = 0;  // bit_count is 0; drop the look-ahead copy of the next byte's bits

  while (len > 0) {
    if (in == end && !NextSpan()) return InflateStatus::kInputAborted;
    size_t n = static_cast<size_t>(end - in);
    if (n > len) n = len;
    if (n > flush_start + kWindow - pos) n = flush_start + kWindow - pos;
    if (keys != nullptr) {
      keys->Decrypt(in, buffer + pos, n);
    } else {
      std::memcpy(buffer + pos, in, n);
    }
    in += n;
    pos += n;
    len -= static_cast<unsigned>(n);
    INFLATE_REQUIRE(!Aborted(), InflateStatus::kInputAborted);
    if ((s = FlushIfFull()) != InflateStatus::kOk) return s;
  }
  return InflateStatus::kOk;
}

InflateStatus InflateState::FixedBlock() {
  if (!fixed_built) {
    uint8_t* l = lengths;
    for (unsigned i = 0; i < 144; ++i) l[i] = 8;
    for (unsigned i = 144; i < 256; ++i) l[i] = 9;
    for (unsigned i = 256; i < 280; ++i) l[i] = 7;
    for (unsigned i = 280; i < 288; ++i) l[i] = 8;
    BuildResult r = BuildTable(l, 288, Alphabet::kLitLen, kLitLenRoot, false, fixed_lit_len,
                               kFixedLitLenCapacity, &fixed_lit_len_root);
    INFLATE_REQUIRE(r == BuildResult::kOk, InflateStatus::kNoMemory);
    for (unsigned i = 0; i < 30; ++i) l[i] = 5;
    // 30 codes of 5 bits leave two codes unused: incomplete by nature, accepted.
    r = BuildTable(l, 30, Alphabet::kDist, kDistRoot, true, fixed_dist, kFixedDistCapacity,
                   &fixed_dist_root);
    INFLATE_REQUIRE(r == BuildResult::kIncomplete, InflateStatus::kNoMemory);
    fixed_built = true;
  }
  return DecodeCodes(fixed_lit_len, fixed_lit_len_root, fixed_dist, fixed_dist_root);
}

namespace {
// How a table build's result maps to a status for codes that must be complete.
InflateStatus CompleteCodeStatus(BuildResult r) {
  switch (r) {
    case BuildResult::kOk: return InflateStatus::kOk;
    case BuildResult::kEmpty:
    case BuildResult::kIncomplete: return InflateStatus::kBadData;
    case BuildResult::kOversubscribed: return InflateStatus::kBadBlock;
    case BuildResult::kNoRoom: return InflateStatus::kNoMemory;
  }
  return InflateStatus::kBadData;
}
}  // namespace

InflateStatus InflateState::DynamicBlock() {
  InflateStatus s;
  if ((s = NeedBits(14)) != InflateStatus::kOk) return s;
  unsigned lit_count = 257 + TakeBits(5);   // HLIT: 257..288
  unsigned dist_count = 1 + TakeBits(5);    // HDIST: 1..32
  unsigned code_len_count = 4 + TakeBits(4);  // HCLEN: 4..19
  static_assert(257 + 31 <= kLitLenSymbols && 1 + 31 <= kDistSymbols, "counts fit the tables");

  uint8_t code_len_lengths[kCodeLenSymbols] = {};
  for (unsigned i = 0; i < code_len_count; ++i) {
    if ((s = NeedBits(3)) != InflateStatus::kOk) return s;
    code_len_lengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(TakeBits(3));
  }
  unsigned code_len_root = 0;
  s = CompleteCodeStatus(BuildTable(code_len_lengths, kCodeLenSymbols, Alphabet::kCodeLen,
                                    kCodeLenRoot, false, code_len, kCodeLenCapacity,
                                    &code_len_root));
  if (s != InflateStatus::kOk) return s;

  // The literal/length and distance code lengths form one sequence. A repeat (16)
  // copies the length before it, which is 0 after a run of zeros and also at the very
  // start: a leading 16 repeats zeros (deliberately lenient; strict readers refuse it).
  const unsigned total = lit_count + dist_count;
  unsigned i = 0;
  uint8_t previous = 0;
  while (i < total) {
    uint32_t e;
    unsigned symbol;
    if (bit_count < 14 && WordRefill() && Aborted()) return InflateStatus::kInputAborted;
    if (bit_count >= 14) {
      // The code-length code is complete (every slot holds a code) and at most 7 bits
      // long: one lookup, and a repeat's extra bits are in the buffer as well.
      e = code_len[bit_buf & Mask(code_len_root)];
      symbol = EntryValue(e);
      TakeBits(EntryBits(e));
    } else if ((s = DecodeCareful(code_len, code_len_root, &e, &symbol)) != InflateStatus::kOk) {
      return s;
    }
    if (symbol < 16) {
      previous = static_cast<uint8_t>(symbol);
      lengths[i++] = previous;
      continue;
    }
    unsigned repeat;
    uint8_t value;
    if (symbol == 16) {
      if ((s = NeedBits(2)) != InflateStatus::kOk) return s;
      repeat = 3 + TakeBits(2);
      value = previous;
    } else if (symbol == 17) {
      if ((s = NeedBits(3)) != InflateStatus::kOk) return s;
      repeat = 3 + TakeBits(3);
      value = 0;
    } else {
      if ((s = NeedBits(7)) != InflateStatus::kOk) return s;
      repeat = 11 + TakeBits(7);
      value = 0;
    }
    INFLATE_REQUIRE(total - i >= repeat, InflateStatus::kBadData);
    std::memset(lengths + i, value, repeat);
    i += repeat;
    previous = value;
  }

  unsigned lit_root = 0;
  s = CompleteCodeStatus(BuildTable(lengths, lit_count, Alphabet::kLitLen, kLitLenRoot, false,
                                    lit_len, kLitLenCapacity, &lit_root));
  if (s != InflateStatus::kOk) return s;

  unsigned dist_root = 0;
  BuildResult r = BuildTable(lengths + lit_count, dist_count, Alphabet::kDist, kDistRoot, true, dist,
                             kDistCapacity, &dist_root);
  switch (r) {
    case BuildResult::kOk:
    case BuildResult::kIncomplete: break;  // unused slots decode as invalid
    case BuildResult::kEmpty:
      // No distance codes: only a block whose alphabet stops at the end-of-block code
      // (HLIT 257) may lack them. With HLIT above 257 the block is refused even when
      // every length symbol it counts has length 0 and none can occur.
      INFLATE_REQUIRE(lit_count == 257, InflateStatus::kBadData);
      break;
    case BuildResult::kOversubscribed: return InflateStatus::kBadBlock;
    case BuildResult::kNoRoom: return InflateStatus::kNoMemory;
  }
  return DecodeCodes(lit_len, lit_root, dist, dist_root);
}

InflateStatus InflateState::Run() {
  for (;;) {
    InflateStatus s = NeedBits(3);
    if (s != InflateStatus::kOk) return s;
    bool last = TakeBits(1) != 0;
    switch (TakeBits(2)) {
      case 0: s = StoredBlock(); break;
      case 1: s = FixedBlock(); break;
      case 2: s = DynamicBlock(); break;
      default: s = InflateStatus::kBadBlock; break;
    }
    if (s != InflateStatus::kOk) return s;
    if (last) break;
  }
  return Flush(pos - flush_start);
}

Inflater::Inflater() {
  void* memory = std::malloc(sizeof(InflateState));
  if (memory == nullptr) return;
  state_ = new (memory) InflateState;
  state_->fixed_built = false;
}

Inflater::~Inflater() {
  if (state_ != nullptr) {
    state_->~InflateState();
    std::free(state_);
  }
}

InflateStatus Inflater::Inflate(const uint8_t* next, const uint8_t* end, const InflateIo& io,
                                ZipCrypto* keys, std::atomic<int>* abort) {
  if (state_ == nullptr) return InflateStatus::kNoMemory;  // the constructor got no memory
  InflateState& st = *state_;
  st.in = st.span_start = next;
  st.end = end < next ? next : end;
  st.spans_before = 0;
  st.bit_buf = 0;
  st.bit_count = 0;
  st.pos = st.flush_start = st.origin = kHistory;
  st.flushed = 0;
  st.io = &io;
  st.keys = keys;
  st.no_abort.store(0);
  st.abort = abort != nullptr ? abort : &st.no_abort;
  st.crc = &crc_;
  InflateStatus s = st.Run();
  total_out_ = st.flushed + (st.pos - st.flush_start);
  total_in_ = st.spans_before + static_cast<uint64_t>(st.in - st.span_start) - st.bit_count / 8;
  return s;
}

}  // namespace sfx
