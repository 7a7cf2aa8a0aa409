// Helpers of the Deflate decoder's tests: test data, zlib raw-deflate streams, a bit
// writer for hand-made streams, and a driver that feeds the decoder spans and collects
// what it flushes.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "extractor/core/Inflate.h"

namespace sfx {
namespace testing_inflate {

using Bytes = std::vector<uint8_t>;

// ---- Test data -------------------------------------------------------------------

enum class DataKind { kText, kBinary, kRepetitive, kRandom };

inline const char* KindName(DataKind k) {
  switch (k) {
    case DataKind::kText: return "text";
    case DataKind::kBinary: return "binary";
    case DataKind::kRepetitive: return "repetitive";
    case DataKind::kRandom: return "random";
  }
  return "?";
}

inline Bytes MakeData(DataKind kind, size_t size, uint32_t seed = 1) {
  std::mt19937 rng(seed);
  Bytes out;
  out.reserve(size);
  static const char* const kWords[] = {
      "the ",  "installer ", "copies ", "files ", "into ", "folder ", "and ", "writes ",
      "registry ", "entries;\r\n", "súbor ", "adresár ", "príliš ", "dlhé. ", "of ", "a ",
      "window ", "message ", "progress ", "32768 ", "setup.exe ", "(c) ", "\t", "Lorem "};
  switch (kind) {
    case DataKind::kText:
      while (out.size() < size) {
        const char* w = kWords[rng() % (sizeof(kWords) / sizeof(kWords[0]))];
        for (const char* p = w; *p && out.size() < size; ++p) out.push_back(static_cast<uint8_t>(*p));
      }
      break;
    case DataKind::kBinary:
      // Records of small integers, pointers and floats, like an executable's data.
      while (out.size() < size) {
        uint32_t rec[4] = {static_cast<uint32_t>(rng() % 300), static_cast<uint32_t>(0x00401000u + (rng() % 64) * 16),
                           static_cast<uint32_t>(rng()), 0};
        float f = static_cast<float>(rng() % 1000) / 8.0f;
        std::memcpy(&rec[3], &f, 4);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(rec);
        for (size_t i = 0; i < sizeof(rec) && out.size() < size; ++i) out.push_back(p[i]);
      }
      break;
    case DataKind::kRepetitive:
      while (out.size() < size) {
        size_t run = 1 + rng() % 300;
        uint8_t b = static_cast<uint8_t>("ab\0\xff"[rng() % 4]);
        for (size_t i = 0; i < run && out.size() < size; ++i) out.push_back(b);
        if (out.size() >= 5 && rng() % 3 == 0) {
          // Repeat an earlier piece, often from far back (long distances).
          size_t dist = 1 + rng() % (out.size() < 32768 ? out.size() : 32768);
          size_t len = 3 + rng() % 258;
          for (size_t i = 0; i < len && out.size() < size; ++i) out.push_back(out[out.size() - dist]);
        }
      }
      break;
    case DataKind::kRandom:
      for (size_t i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(rng()));
      break;
  }
  return out;
}

// ---- zlib reference --------------------------------------------------------------

// Raw deflate (no zlib header), as ZIP entries hold it.
inline Bytes ZlibDeflate(const Bytes& data, int level, int strategy) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy) != Z_OK) return {};
  Bytes out(deflateBound(&z, data.size()) + 64);
  z.next_in = const_cast<Bytes::value_type*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  int r = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (r != Z_STREAM_END) return {};
  return out;
}

inline uint32_t ZlibCrc(const Bytes& data) {
  return static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
}

// ---- Hand-made streams -----------------------------------------------------------

// Writes bit fields least-significant bit first, as Deflate packs them.
class BitWriter {
 public:
  // A plain field of n bits (header fields, extra bits).
  BitWriter& Bits(uint32_t value, unsigned n) {
    for (unsigned i = 0; i < n; ++i) Bit((value >> i) & 1);
    return *this;
  }
  // A Huffman code of n bits, sent most-significant bit first.
  BitWriter& Code(uint32_t code, unsigned n) {
    for (unsigned i = n; i-- > 0;) Bit((code >> i) & 1);
    return *this;
  }
  BitWriter& Align() {
    while (bitPos_ != 0) Bit(0);
    return *this;
  }
  BitWriter& Byte(uint8_t b) { return Bits(b, 8); }
  const Bytes& Data() const { return bytes_; }

 private:
  void Bit(uint32_t b) {
    if (bitPos_ == 0) bytes_.push_back(0);
    bytes_.back() |= static_cast<uint8_t>(b << bitPos_);
    bitPos_ = (bitPos_ + 1) & 7;
  }
  Bytes bytes_;
  unsigned bitPos_ = 0;
};

// Fixed-code helpers (RFC 1951, 3.2.6).
inline void FixedLiteral(BitWriter& w, unsigned lit) {
  if (lit < 144) w.Code(0x30 + lit, 8);
  else if (lit < 256) w.Code(0x190 + lit - 144, 9);
  else if (lit < 280) w.Code(lit - 256, 7);
  else w.Code(0xC0 + lit - 280, 8);
}
inline void FixedEnd(BitWriter& w) { FixedLiteral(w, 256); }

// ---- Driving the decoder ---------------------------------------------------------

struct Result {
  InflateStatus status = InflateStatus::kOk;
  Bytes output;
  std::vector<size_t> flushes;  // size of every flush, in order
  uint32_t crc = 0;
  uint64_t totalIn = 0;
  uint64_t totalOut = 0;
  int abortFlag = 0;
  size_t spansAsked = 0;
};

struct Feed {
  std::vector<std::pair<const uint8_t*, const uint8_t*>> spans;  // spans after the first
  size_t next = 0;
  size_t asked = 0;
  Result* run = nullptr;
  int failFlushAt = -1;  // index of the flush that fails, or -1
  std::atomic<int>* abortOnFlush = nullptr;  // set at the first flush, to test aborts
};

inline bool FeedNext(void* ctx, const uint8_t** next, const uint8_t** end) {
  Feed* f = static_cast<Feed*>(ctx);
  ++f->asked;
  if (f->next >= f->spans.size()) return false;
  *next = f->spans[f->next].first;
  *end = f->spans[f->next].second;
  ++f->next;
  return true;
}

inline bool FeedFlush(void* ctx, const uint8_t* data, size_t count) {
  Feed* f = static_cast<Feed*>(ctx);
  if (f->failFlushAt >= 0 && f->run->flushes.size() == static_cast<size_t>(f->failFlushAt))
    return false;
  f->run->flushes.push_back(count);
  f->run->output.insert(f->run->output.end(), data, data + count);
  if (f->abortOnFlush != nullptr) f->abortOnFlush->store(1);
  return true;
}

// What the decoder's flushes must look like: it flushes the window whenever it fills, and
// once more at the end of a decoded entry with what is left (possibly nothing). So every
// flush of a decode that did not end with kOk is a full window, and a decode that ended
// with kOk has full windows then one shorter final flush, totalling its output.
inline ::testing::AssertionResult FlushesAreWholeWindows(const Result& r) {
  const size_t n = r.flushes.size();
  const bool ok = r.status == InflateStatus::kOk;
  for (size_t i = 0; i + (ok ? 1 : 0) < n; ++i)
    if (r.flushes[i] != kInflateWindowSize)
      return ::testing::AssertionFailure() << "flush " << i << " of " << n << " has " << r.flushes[i]
                                           << " bytes, not a full window";
  if (!ok) return ::testing::AssertionSuccess();
  if (n == 0) return ::testing::AssertionFailure() << "a decoded entry ends with a final flush";
  if (r.flushes.back() >= kInflateWindowSize)
    return ::testing::AssertionFailure() << "final flush of " << r.flushes.back() << " bytes";
  if (r.totalOut != (n - 1) * kInflateWindowSize + r.flushes.back())
    return ::testing::AssertionFailure() << "TotalOut " << r.totalOut << " differs from the flushes";
  return ::testing::AssertionSuccess();
}

// Options of one decode.
struct Options {
  std::vector<size_t> cuts;     // split points of the input into separate spans
  ZipCrypto* keys = nullptr;    // decryption keys, ready for the data
  int failFlushAt = -1;
  bool abortOnFirstFlush = false;
  bool abortBefore = false;
};

// Decodes `input`, each span copied to its own heap block so ASan catches any read
// outside a span.
inline Result Decode(Inflater& inflater, const Bytes& input, const Options& opt = Options()) {
  Result run;
  std::vector<Bytes> pieces;
  size_t start = 0;
  for (size_t cut : opt.cuts) {
    pieces.emplace_back(input.begin() + start, input.begin() + cut);
    start = cut;
  }
  pieces.emplace_back(input.begin() + start, input.end());
  std::vector<std::unique_ptr<uint8_t[]>> blocks;
  std::vector<std::pair<const uint8_t*, const uint8_t*>> spans;
  for (const Bytes& p : pieces) {
    blocks.emplace_back(new uint8_t[p.size()]);  // exact size: ASan guards both ends
    if (!p.empty()) std::memcpy(blocks.back().get(), p.data(), p.size());
    spans.emplace_back(blocks.back().get(), blocks.back().get() + p.size());
  }
  Feed feed;
  feed.spans.assign(spans.begin() + 1, spans.end());
  feed.run = &run;
  feed.failFlushAt = opt.failFlushAt;
  std::atomic<int> abortFlag{opt.abortBefore ? 1 : 0};
  if (opt.abortOnFirstFlush) feed.abortOnFlush = &abortFlag;
  InflateIo io;
  io.context = &feed;
  io.next_input = FeedNext;
  io.flush = FeedFlush;
  inflater.Crc().Reset();
  run.status = inflater.Inflate(spans[0].first, spans[0].second, io, opt.keys, &abortFlag);
  run.crc = inflater.Crc().Value();
  run.totalIn = inflater.TotalIn();
  run.totalOut = inflater.TotalOut();
  run.abortFlag = abortFlag.load();
  run.spansAsked = feed.asked;
  return run;
}

}  // namespace testing_inflate
}  // namespace sfx

namespace sfx {
namespace testing_inflate {

// Canonical Huffman codes (RFC 1951, 3.2.2) of a list of code lengths; 0 = unused.
inline std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t>& lengths) {
  unsigned count[16] = {};
  for (uint8_t l : lengths) ++count[l];
  count[0] = 0;
  uint32_t next[16] = {};
  uint32_t code = 0;
  for (unsigned len = 1; len < 16; ++len) {
    code = (code + count[len - 1]) << 1;
    next[len] = code;
  }
  std::vector<uint32_t> codes(lengths.size(), 0);
  for (size_t s = 0; s < lengths.size(); ++s)
    if (lengths[s] != 0) codes[s] = next[lengths[s]]++;
  return codes;
}

// A dynamic block's header, field by field. The code-length code gives every one of
// the 19 code-length symbols the length in clLengths (index = symbol); the sequence is
// the code-length symbols to send with their extra-bit values.
struct CodeLengthSymbol {
  unsigned symbol;
  unsigned extra;  // repeat count minus the base (16: 3, 17: 3, 18: 11)
};

class DynamicBlockWriter {
 public:
  DynamicBlockWriter(BitWriter& w, const std::vector<uint8_t>& clLengths) : w_(w), clLengths_(clLengths) {
    clCodes_ = CanonicalCodes(clLengths_);
  }
  // BFINAL, BTYPE = 2, HLIT, HDIST, HCLEN = 15 (all 19 code-length code lengths).
  void Header(bool last, unsigned hlit, unsigned hdist) {
    static const unsigned kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    w_.Bits(last ? 1 : 0, 1);    // BFINAL
    w_.Bits(2, 2);               // BTYPE: dynamic
    w_.Bits(hlit - 257, 5);      // HLIT
    w_.Bits(hdist - 1, 5);       // HDIST
    w_.Bits(19 - 4, 4);          // HCLEN
    for (unsigned i = 0; i < 19; ++i) w_.Bits(clLengths_[kOrder[i]], 3);
  }
  void Symbol(const CodeLengthSymbol& s) {
    w_.Code(clCodes_[s.symbol], clLengths_[s.symbol]);
    if (s.symbol == 16) w_.Bits(s.extra, 2);
    if (s.symbol == 17) w_.Bits(s.extra, 3);
    if (s.symbol == 18) w_.Bits(s.extra, 7);
  }
  // Sends each length as a plain code-length symbol (needs codes for 0..15 used).
  void Lengths(const std::vector<uint8_t>& lengths) {
    for (uint8_t l : lengths) Symbol({l, 0});
  }

 private:
  BitWriter& w_;
  std::vector<uint8_t> clLengths_;
  std::vector<uint32_t> clCodes_;
};

// Code-length code giving the symbols 0..15 four bits each (complete, no repeats).
inline std::vector<uint8_t> FlatCodeLengthCode() {
  std::vector<uint8_t> cl(19, 0);
  for (int i = 0; i < 16; ++i) cl[i] = 4;
  return cl;
}

// A dynamic block with the given code lengths, sent as plain lengths; returns the
// canonical codes through litCodes / distCodes so the caller can write symbols.
inline void WriteDynamicHeader(BitWriter& w, bool last, const std::vector<uint8_t>& lit,
                               const std::vector<uint8_t>& dist, std::vector<uint32_t>* litCodes,
                               std::vector<uint32_t>* distCodes) {
  DynamicBlockWriter d(w, FlatCodeLengthCode());
  d.Header(last, static_cast<unsigned>(lit.size()), static_cast<unsigned>(dist.size()));
  d.Lengths(lit);
  d.Lengths(dist);
  if (litCodes) *litCodes = CanonicalCodes(lit);
  if (distCodes) *distCodes = CanonicalCodes(dist);
}

}  // namespace testing_inflate
}  // namespace sfx
