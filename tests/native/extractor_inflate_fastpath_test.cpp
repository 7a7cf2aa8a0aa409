// The edges of the decoder's fast paths, each decoded both ways: on the fast loop (the
// whole input in one span) and on the careful path (input in spans of one byte):
// match copies at every short distance and length (words that overlap their source,
// copies that write past the match's end), matches across the flush points and the
// point where the history moves down, input running out just behind a symbol, and
// streams that end exactly at a block's end.
#include <gtest/gtest.h>

#include <numeric>

#include "tests/native/extractor_inflate_model.h"
#include "tests/native/extractor_inflate_support.h"

namespace sfx {
namespace {

using namespace testing_inflate;

// A final fixed-code block written symbol by symbol, next to the output it stands for.
class FixedStream {
 public:
  FixedStream() {
    w_.Bits(1, 1);  // BFINAL
    w_.Bits(1, 2);  // BTYPE 1: fixed codes
  }
  void Literal(uint8_t b) {
    inflate_model::FixedSymbol(w_, b);
    plain_.push_back(b);
  }
  // Literals that differ from their neighbours, so a misplaced copy shows.
  void Literals(size_t n) {
    for (size_t i = 0; i < n; ++i) Literal(static_cast<uint8_t>(plain_.size() * 131 + (plain_.size() >> 8)));
  }
  void Match(unsigned len, unsigned dist) {
    inflate_model::FixedMatch(w_, len, dist);
    for (unsigned k = 0; k < len; ++k) plain_.push_back(plain_[plain_.size() - dist]);
  }
  size_t Size() const { return plain_.size(); }
  Bytes Finish() {
    inflate_model::FixedSymbol(w_, 256);
    w_.Align();
    return w_.bytes;
  }
  const Bytes& Plain() const { return plain_; }

 private:
  inflate_model::Writer w_;
  Bytes plain_;
};

std::vector<size_t> EveryByte(size_t size) {
  std::vector<size_t> cuts(size > 0 ? size - 1 : 0);
  std::iota(cuts.begin(), cuts.end(), size_t{1});
  return cuts;
}

// Decodes packed whole and, when asked, a byte per span; both must give plain.
void ExpectDecodes(Inflater& inflater, const Bytes& packed, const Bytes& plain, bool byteSpans) {
  for (bool split : {false, true}) {
    if (split && !byteSpans) continue;
    SCOPED_TRACE(split ? "one byte per span" : "one span");
    Options opt;
    if (split) opt.cuts = EveryByte(packed.size());
    Result r = Decode(inflater, packed, opt);
    ASSERT_EQ(r.status, InflateStatus::kOk);
    ASSERT_EQ(r.output.size(), plain.size());
    ASSERT_TRUE(r.output == plain) << "output differs";
    EXPECT_EQ(r.crc, ZlibCrc(plain));
    EXPECT_EQ(r.totalIn, packed.size());
    EXPECT_TRUE(FlushesAreWholeWindows(r));
  }
}

// The portable fast loop (what processors without BMI2 run) decodes what the other
// one does: every kind of data at three levels, and the short-distance copies.
TEST(InflateFastPath, PortableLoopDecodesTheSame) {
  struct Portable {
    Portable() { InflateUsePortableLoop(true); }
    ~Portable() { InflateUsePortableLoop(false); }
  } portable;
  Inflater inflater;
  ASSERT_TRUE(inflater.Ok());
  for (DataKind kind : {DataKind::kText, DataKind::kBinary, DataKind::kRepetitive, DataKind::kRandom}) {
    Bytes data = MakeData(kind, 200000, 3);
    for (int level : {1, 6, 9}) {
      SCOPED_TRACE(std::string(KindName(kind)) + " level " + std::to_string(level));
      ExpectDecodes(inflater, ZlibDeflate(data, level, Z_DEFAULT_STRATEGY), data, false);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  FixedStream s;
  s.Literals(40);
  for (unsigned dist = 1; dist <= 40; ++dist)
    for (unsigned len : {3u, 8u, 9u, 17u, 33u, 258u}) {
      s.Match(len, dist);
      s.Literals(3);
    }
  Bytes packed = s.Finish();
  ExpectDecodes(inflater, packed, s.Plain(), false);
}

// Distances 1..40 (patterns shorter than a word, words that overlap their source, the
// 16- and 32-byte steps) and a few far ones, with lengths around every step size; 40
// literals behind the match overwrite whatever a copy wrote past its end.
TEST(InflateFastPath, MatchCopiesAtEveryShortDistanceAndLength) {
  Inflater inflater;
  ASSERT_TRUE(inflater.Ok());
  std::vector<unsigned> distances;
  for (unsigned d = 1; d <= 40; ++d) distances.push_back(d);
  for (unsigned d : {63u, 64u, 65u, 1000u, 32767u, 32768u}) distances.push_back(d);
  std::vector<unsigned> lengths;
  for (unsigned l = 3; l <= 40; ++l) lengths.push_back(l);
  for (unsigned l : {47u, 48u, 49u, 64u, 65u, 100u, 257u, 258u}) lengths.push_back(l);
  for (unsigned dist : distances) {
    for (unsigned len : lengths) {
      if (dist > 1000 && len != 3 && len != 33 && len != 258) continue;  // big streams: a few
      SCOPED_TRACE("distance " + std::to_string(dist) + " length " + std::to_string(len));
      FixedStream s;
      s.Literals(dist < 40 ? 40 : dist);
      s.Match(len, dist);
      s.Literals(40);
      Bytes packed = s.Finish();
      ExpectDecodes(inflater, packed, s.Plain(), dist <= 1000);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// The output reaches a flush point (every one of the first five: the history moves down
// after some of them, and the last one before the move lets a copy run furthest into
// the buffer's spare end) exactly or a few bytes before it, then a longest match runs
// across it.
TEST(InflateFastPath, MatchesAcrossFlushPointsAndTheHistoryMove) {
  Inflater inflater;
  ASSERT_TRUE(inflater.Ok());
  for (size_t point : {size_t{32768}, size_t{65536}, size_t{98304}, size_t{131072}, size_t{163840}}) {
    for (size_t before : {0, 1, 2, 3, 7, 8, 15, 16, 31, 32, 33, 255, 256, 257, 258, 259}) {
      for (unsigned dist : {1u, 5u, 300u, 32768u}) {
        if (dist > point - before) continue;  // would reach before the entry's start
        SCOPED_TRACE("flush point " + std::to_string(point) + " - " + std::to_string(before) +
                     ", distance " + std::to_string(dist));
        FixedStream s;
        s.Literals(300);
        const size_t target = point - before;
        while (target - s.Size() >= 258 + 3) s.Match(258, 300);
        size_t rest = target - s.Size();  // 3..260: one match and literals
        if (rest > 258) {
          s.Literals(rest - 258);
          rest = 258;
        }
        s.Match(static_cast<unsigned>(rest), 300);
        ASSERT_EQ(s.Size(), target);
        s.Match(258, dist);
        s.Literals(3);
        s.Match(20, 7);
        Bytes packed = s.Finish();
        ExpectDecodes(inflater, packed, s.Plain(), false);
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

// A run of literals crosses a flush point (the fast loop takes up to four literals per
// refill, so the output may run a few bytes past the point before it stops), the run
// starting 0..8 bytes before it.
TEST(InflateFastPath, LiteralRunsAcrossFlushPoints) {
  Inflater inflater;
  ASSERT_TRUE(inflater.Ok());
  for (size_t point : {size_t{32768}, size_t{131072}, size_t{163840}}) {
    for (size_t before = 0; before <= 8; ++before) {
      SCOPED_TRACE("flush point " + std::to_string(point) + " - " + std::to_string(before));
      FixedStream s;
      s.Literals(300);
      const size_t target = point - before;
      while (target - s.Size() >= 258 + 3) s.Match(258, 300);
      s.Literals(target - s.Size());
      ASSERT_EQ(s.Size(), target);
      s.Literals(before + 9);
      s.Match(20, 7);
      Bytes packed = s.Finish();
      ExpectDecodes(inflater, packed, s.Plain(), false);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// The input's span ends 1..24 bytes behind any point near the stream's end (the fast
// loop needs 8 bytes to refill), and the next span holds the rest.
TEST(InflateFastPath, SpanEndingNearTheStreamEnd) {
  Inflater inflater;
  ASSERT_TRUE(inflater.Ok());
  FixedStream s;
  s.Literals(100);
  for (int i = 0; i < 30; ++i) {
    s.Match(3 + i * 7, 1 + i * 3);
    s.Literals(i % 4);
  }
  Bytes packed = s.Finish();
  for (size_t back = 1; back <= 24; ++back) {
    SCOPED_TRACE(back);
    Options opt;
    opt.cuts = {packed.size() - back};
    Result r = Decode(inflater, packed, opt);
    ASSERT_EQ(r.status, InflateStatus::kOk);
    EXPECT_TRUE(r.output == s.Plain());
    EXPECT_EQ(r.totalIn, packed.size());
  }
}

// Streams whose last block ends exactly on the last byte of the input (the decoder reads
// nothing past it: every span is its own heap block), whole and with a span ending
// exactly where a block ends.
TEST(InflateFastPath, InputEndingExactlyAtABlockEnd) {
  Inflater inflater;
  ASSERT_TRUE(inflater.Ok());
  // A fixed block of 6 nine-bit literals, n eight-bit ones and the seven-bit end code
  // takes 3 + 54 + 8n + 7 = 64 + 8n bits: it ends on a byte boundary.
  auto alignedFixed = [](BitWriter& w, Bytes& plain, bool last, size_t n) {
    w.Bits(last ? 1 : 0, 1).Bits(1, 2);
    for (int i = 0; i < 6; ++i) {
      FixedLiteral(w, 200 + i);
      plain.push_back(static_cast<uint8_t>(200 + i));
    }
    for (size_t i = 0; i < n; ++i) {
      uint8_t b = static_cast<uint8_t>('a' + i % 26);
      FixedLiteral(w, b);
      plain.push_back(b);
    }
    FixedEnd(w);
  };
  struct Case {
    const char* name;
    size_t literals;    // of the aligned fixed block (short: careful path; long: fast loop)
    bool storedAfter;   // a final stored block follows in a span of its own
  } cases[] = {
      {"short fixed block", 3, false},
      {"long fixed block", 2000, false},
      {"short fixed block, then stored", 3, true},
      {"long fixed block, then stored", 2000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitWriter w;
    Bytes plain;
    alignedFixed(w, plain, !c.storedAfter, c.literals);
    const size_t firstEnd = w.Data().size();
    if (c.storedAfter) {
      w.Bits(1, 1).Bits(0, 2).Align();  // final stored block of 5 bytes
      w.Bits(5, 16).Bits(0xFFFF ^ 5, 16);
      for (uint8_t b : {'v', 'w', 'x', 'y', 'z'}) {
        w.Byte(b);
        plain.push_back(b);
      }
    }
    Options opt;
    if (c.storedAfter) opt.cuts = {firstEnd};
    Result r = Decode(inflater, w.Data(), opt);
    ASSERT_EQ(r.status, InflateStatus::kOk);
    EXPECT_TRUE(r.output == plain);
    EXPECT_EQ(r.totalIn, w.Data().size());
    EXPECT_EQ(r.spansAsked, c.storedAfter ? 1u : 0u);  // never asked for input past the end
  }
}

}  // namespace
}  // namespace sfx
