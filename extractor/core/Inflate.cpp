// Deflate decoder: block loop, stored blocks, code tables of fixed and dynamic blocks,
// and the decoding of literals and matches into the 32 KiB window.
//
// Bit buffer: a 64-bit word holding `bit_count` valid bits, least-significant first.
// Bits above bit_count are either zero or, after a fast refill, the low bits of the byte
// at `in` (the same bits a later refill ORs in again), so peeking above bit_count never
// sees anything but the real next bits or zeros.
//
// Two decoding paths share the state:
//  - the fast loop runs while at least 8 input bytes remain in the span and the window
//    has room for a whole match (258 bytes) with a byte to spare; it refills the bit buffer to 56+ bits once
//    per symbol (one 8-byte load, or up to 7 decrypted bytes), which covers the longest
//    literal/length code with its extra bits plus the longest distance code with its
//    extra bits (15 + 5 + 15 + 13 = 48);
//  - the careful path reads one byte at a time, only when the code being decoded needs
//    it (a table slot tells how many bits it takes), asks for the next span when the
//    current one is used up, and flushes the window whenever it fills.
// Invariants: 0 <= wpos < 32768 between symbols; bit_count <= 63; in <= end.
#include "extractor/core/Inflate.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>

#include "extractor/core/InflateTables.h"
#include "extractor/core/LittleEndian.h"

namespace sfx {

using namespace inflate_tables;

namespace {

constexpr size_t kWindow = kInflateWindowSize;
constexpr size_t kMaxMatch = 258;
constexpr size_t kFastInput = 8;  // bytes a fast refill may read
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
inline void Copy4(uint8_t* dst, const uint8_t* src) {
  uint32_t v;
  std::memcpy(&v, src, 4);
  std::memcpy(dst, &v, 4);
}

// Copies len bytes to dst from dist bytes behind it, in Deflate's byte order (a source
// closer than len repeats its pattern). Writes exactly dst[0, len): the bytes behind
// the match may be history that later matches still need.
inline void CopyBack(uint8_t* dst, size_t dist, size_t len) {
  if (dist < 8) {
    if (dist == 1) {
      std::memset(dst, dst[-1], len);
      return;
    }
    // dst[i] = dst[i - dist] = dst[i - k * dist]: with k * dist >= 8 the rest can be
    // copied in words once the first k * dist - dist bytes are in place.
    size_t wide = dist * ((8 + dist - 1) / dist);
    size_t head = wide - dist;
    if (head > len) head = len;
    for (size_t i = 0; i < head; ++i) dst[i] = dst[i - dist];
    dst += head;
    len -= head;
    dist = wide;
    if (len == 0) return;
  }
  const uint8_t* src = dst - dist;
  if (len >= 8) {
    // Each word's source lies at least 8 bytes behind it, so it is already final; the
    // last word may overlap the one before and rewrites the same bytes.
    size_t i = 0;
    for (; len - i >= 8; i += 8) Copy8(dst + i, src + i);
    if (i < len) Copy8(dst + len - 8, src + len - 8);
  } else if (len >= 4) {
    Copy4(dst, src);  // dist >= 8 > len: source and destination are apart
    Copy4(dst + len - 4, src + len - 4);
  } else {
    for (size_t i = 0; i < len; ++i) dst[i] = src[i];
  }
}

}  // namespace

// Everything the decoder needs, in one heap block taken by the Inflater's constructor.
struct InflateState {
  uint8_t window[kWindow];
  uint32_t lit_len[kLitLenCapacity];
  uint32_t dist[kDistCapacity];
  uint32_t code_len[kCodeLenCapacity];
  uint32_t fixed_lit_len[kFixedLitLenCapacity];
  uint32_t fixed_dist[kFixedDistCapacity];
  uint8_t lengths[kLitLenSymbols + kDistSymbols];
  bool fixed_built;          // fixed tables are built and kept for the worker run
  unsigned fixed_lit_len_root;  // 7 once built
  unsigned fixed_dist_root;    // 5 once built

  // Per entry.
  const uint8_t* in;         // next unread input byte
  const uint8_t* end;        // end of the current span
  const uint8_t* span_start;  // start of the current span (for TotalIn)
  uint64_t spans_before;      // bytes of the spans already left behind
  uint64_t bit_buf;
  unsigned bit_count;         // 0..63
  size_t wpos;               // 0..32767: next output byte in the window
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

  InflateStatus NeedBits(unsigned n) {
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

  // Hands the window's first n bytes to the CRC and the writer.
  InflateStatus Flush(size_t n) {
    INFLATE_REQUIRE(!Aborted(), InflateStatus::kFlushAborted);
    crc->Update(window, n);
    if (io->flush != nullptr && !io->flush(io->context, window, n))
      return InflateStatus::kWriteFailed;
    flushed += n;
    return InflateStatus::kOk;
  }

  InflateStatus PutByte(uint8_t b) {
    assert(wpos < kWindow);
    window[wpos++] = b;
    if (wpos < kWindow) return InflateStatus::kOk;
    wpos = 0;
    return Flush(kWindow);
  }

  // Copies a match of len bytes from dist back (both already validated), in pieces
  // that stop at the window's end on the destination side; the source side may start
  // in the window's older part and wrap to its start.
  InflateStatus CopyMatch(size_t dist, size_t len) {
    while (len > 0) {
      size_t piece = kWindow - wpos;
      if (piece > len) piece = len;
      CopyPiece(dist, piece);
      wpos += piece;
      len -= piece;
      if (wpos == kWindow) {
        wpos = 0;
        InflateStatus s = Flush(kWindow);
        if (s != InflateStatus::kOk) return s;
      }
    }
    return InflateStatus::kOk;
  }

  // One piece: wpos + len <= 32768.
  void CopyPiece(size_t dist, size_t len) {
    uint8_t* dst = window + wpos;
    if (dist <= wpos) {
      CopyBack(dst, dist, len);
      return;
    }
    // The source starts dist - wpos bytes before the window's end. It lies ahead of the
    // destination, and every source byte is read before the copy reaches its slot, so
    // a forward move gives Deflate's byte order.
    size_t src_pos = wpos + kWindow - dist;
    size_t first = kWindow - src_pos;
    if (first >= len) {
      std::memmove(dst, window + src_pos, len);
      return;
    }
    std::memmove(dst, window + src_pos, first);
    CopyBack(dst + first, dist, len - first);
  }

  bool DistanceValid(size_t dist) const { return flushed != 0 || dist <= wpos; }

  template <bool kDecrypt>
  int FastLoop(const uint32_t* lit_table, unsigned lit_root, const uint32_t* dist_table,
               unsigned dist_root);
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

// Decodes symbols while enough input and window room remain. Returns kFastLeft or an
// InflateStatus value (kOk meaning end of block).
template <bool kDecrypt>
int InflateState::FastLoop(const uint32_t* lit_table, unsigned lit_root,
                           const uint32_t* dist_table, unsigned dist_root) {
  const uint8_t* p = in;
  const uint8_t* const limit = end;
  uint64_t buf = bit_buf;
  unsigned count = bit_count;
  size_t pos = wpos;
  uint8_t* const win = window;
  const uint64_t lit_mask = Mask(lit_root);
  const uint64_t dist_mask = Mask(dist_root);
  // Locals: the compiler must assume every window store may change the members.
  std::atomic<int>* const abort_flag = abort;
  ZipCrypto* const cipher = keys;
  const bool whole_window = flushed != 0;  // every distance up to 32768 has its bytes
  int result = kFastLeft;

  // Strictly less: a longest match (or three literals) then still ends before the
  // window's last byte, so the window never fills here and wpos stays below 32768.
  while (static_cast<size_t>(limit - p) >= kFastInput && pos < kWindow - kMaxMatch) {
    if (kDecrypt) {
      while (count < 56) {
        buf |= static_cast<uint64_t>(cipher->DecryptByte(*p++)) << count;
        count += 8;
      }
    } else {
      buf |= Load64Le(p) << count;
      p += (63 - count) >> 3;
      count |= 56;
    }
    if (abort_flag->load(std::memory_order_relaxed) != 0) {
      result = static_cast<int>(InflateStatus::kInputAborted);
      break;
    }

    uint32_t e = lit_table[buf & lit_mask];
    if (e & kLink) {
      buf >>= lit_root;
      count -= lit_root;
      e = lit_table[EntryValue(e) + (buf & Mask(EntryWidth(e)))];
    }
    uint64_t saved = buf;
    buf >>= EntryBits(e);
    count -= EntryBits(e);
    if (e & kLiteral) {
      // Up to two more literals fit in the bits of this refill (3 x 15 <= 56) and in
      // the window's room.
      win[pos++] = static_cast<uint8_t>(EntryValue(e));
      e = lit_table[buf & lit_mask];
      if (!(e & kLiteral)) continue;
      buf >>= EntryBits(e);
      count -= EntryBits(e);
      win[pos++] = static_cast<uint8_t>(EntryValue(e));
      e = lit_table[buf & lit_mask];
      if (!(e & kLiteral)) continue;
      buf >>= EntryBits(e);
      count -= EntryBits(e);
      win[pos++] = static_cast<uint8_t>(EntryValue(e));
      continue;
    }
    if (e & (kEnd | kInvalid)) {
      result = static_cast<int>((e & kInvalid) ? InflateStatus::kBadData : InflateStatus::kOk);
      break;
    }
    size_t len = EntryValue(e) + static_cast<size_t>((saved & Mask(EntryBits(e))) >> EntryCodeLength(e));

    e = dist_table[buf & dist_mask];
    if (e & kLink) {
      buf >>= dist_root;
      count -= dist_root;
      e = dist_table[EntryValue(e) + (buf & Mask(EntryWidth(e)))];
    }
    if (e & kInvalid) {
      result = static_cast<int>(InflateStatus::kBadData);
      break;
    }
    saved = buf;
    buf >>= EntryBits(e);
    count -= EntryBits(e);
    size_t dist = EntryValue(e) + static_cast<size_t>((saved & Mask(EntryBits(e))) >> EntryCodeLength(e));
    if (!whole_window && dist > pos) {
      result = static_cast<int>(InflateStatus::kBadData);
      break;
    }
    if (dist <= pos) {
      CopyBack(win + pos, dist, len);
    } else {
      wpos = pos;
      CopyPiece(dist, len);
    }
    pos += len;
  }
  assert(pos < kWindow);
  in = p;
  bit_buf = buf;
  bit_count = count;
  wpos = pos;
  return result;
}

InflateStatus InflateState::DecodeCodes(const uint32_t* lit_table, unsigned lit_root,
                                        const uint32_t* dist_table, unsigned dist_root) {
  for (;;) {
    if (static_cast<size_t>(end - in) >= kFastInput && wpos < kWindow - kMaxMatch) {
      int r = keys != nullptr ? FastLoop<true>(lit_table, lit_root, dist_table, dist_root)
                              : FastLoop<false>(lit_table, lit_root, dist_table, dist_root);
      if (r != kFastLeft) return static_cast<InflateStatus>(r);
    }
    // One symbol on the careful path.
    uint32_t e;
    unsigned len;
    InflateStatus s = DecodeCareful(lit_table, lit_root, &e, &len);
    if (s != InflateStatus::kOk) return s;
    if (e & kLiteral) {
      s = PutByte(static_cast<uint8_t>(len));
      if (s != InflateStatus::kOk) return s;
      continue;
    }
    if (e & kEnd) return InflateStatus::kOk;
    unsigned dist;
    if ((s = DecodeCareful(dist_table, dist_root, &e, &dist)) != InflateStatus::kOk) return s;
    INFLATE_REQUIRE(DistanceValid(dist), InflateStatus::kBadData);
    if ((s = CopyMatch(dist, len)) != InflateStatus::kOk) return s;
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
    if ((s = PutByte(static_cast<uint8_t>(TakeBits(8)))) != InflateStatus::kOk) return s;
    --len;
  }
  if (len == 0) return InflateStatus::kOk;
  bit_buf = 0;  // bit_count is 0; drop the look-ahead copy of the next byte's bits

  while (len > 0) {
    if (in == end && !NextSpan()) return InflateStatus::kInputAborted;
    size_t n = static_cast<size_t>(end - in);
    if (n > len) n = len;
    if (n > kWindow - wpos) n = kWindow - wpos;
    if (keys != nullptr) {
      keys->Decrypt(in, window + wpos, n);
    } else {
      std::memcpy(window + wpos, in, n);
    }
    in += n;
    wpos += n;
    len -= static_cast<unsigned>(n);
    INFLATE_REQUIRE(!Aborted(), InflateStatus::kInputAborted);
    if (wpos == kWindow) {
      wpos = 0;
      if ((s = Flush(kWindow)) != InflateStatus::kOk) return s;
    }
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
    BuildResult r = BuildTable(l, 288, Alphabet::kLitLen, kFixedLitLenRoot, false, fixed_lit_len,
                               kFixedLitLenCapacity, &fixed_lit_len_root);
    INFLATE_REQUIRE(r == BuildResult::kOk, InflateStatus::kNoMemory);
    for (unsigned i = 0; i < 30; ++i) l[i] = 5;
    // 30 codes of 5 bits leave two codes unused: incomplete by nature, accepted.
    r = BuildTable(l, 30, Alphabet::kDist, kFixedDistRoot, true, fixed_dist, kFixedDistCapacity,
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
  // copies the length before it, which is 0 at the start and after a run of zeros.
  const unsigned total = lit_count + dist_count;
  unsigned i = 0;
  uint8_t previous = 0;
  while (i < total) {
    uint32_t e;
    unsigned symbol;
    if ((s = DecodeCareful(code_len, code_len_root, &e, &symbol)) != InflateStatus::kOk) return s;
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
      // No distance codes: only valid when the block has no length codes at all.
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
  size_t rest = wpos;
  wpos = 0;
  return Flush(rest);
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
  st.wpos = 0;
  st.flushed = 0;
  st.io = &io;
  st.keys = keys;
  st.no_abort.store(0);
  st.abort = abort != nullptr ? abort : &st.no_abort;
  st.crc = &crc_;
  InflateStatus s = st.Run();
  total_out_ = st.flushed + st.wpos;
  total_in_ = st.spans_before + static_cast<uint64_t>(st.in - st.span_start) - st.bit_count / 8;
  return s;
}

}  // namespace sfx
