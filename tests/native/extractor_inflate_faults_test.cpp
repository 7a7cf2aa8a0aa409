// What the decoder does when things go wrong around it: input cut short at every byte,
// damaged bytes, the abort flag set by the other thread, and a failing writer.
#include <gtest/gtest.h>

#include "tests/native/extractor_inflate_support.h"

namespace sfx {
namespace {

using namespace testing_inflate;

// Small streams of every block type (fixed, dynamic, stored, several blocks).
std::vector<std::pair<std::string, Bytes>> SmallStreams() {
  Bytes text = MakeData(DataKind::kText, 1500, 4);
  return {{"fixed", ZlibDeflate(text, 6, Z_FIXED)},
          {"dynamic", ZlibDeflate(text, 9, Z_DEFAULT_STRATEGY)},
          {"stored", ZlibDeflate(text, 0, Z_DEFAULT_STRATEGY)},
          {"huffman", ZlibDeflate(MakeData(DataKind::kBinary, 70000, 2), 6, Z_HUFFMAN_ONLY)}};
}

// Cut at every byte, the stream ends with a status (input ran out: the abort flag is
// set and the status is kInputAborted) and ASan sees no read outside the span.
TEST(InflateFaults, TruncatedAtEveryByte) {
  Inflater inflater;
  ASSERT_TRUE(inflater.Ok());
  for (const auto& [name, stream] : SmallStreams()) {
    SCOPED_TRACE(name);
    // The long multi-block stream is cut at every 31st byte, the others at every byte.
    size_t step = stream.size() > 4000 ? 31 : 1;
    for (size_t cut = 0; cut < stream.size(); cut += step) {
      Bytes part(stream.begin(), stream.begin() + cut);
      Result r = Decode(inflater, part);
      ASSERT_EQ(r.status, InflateStatus::kInputAborted) << "cut " << cut;
      EXPECT_EQ(r.abortFlag, 1);
      EXPECT_EQ(r.spansAsked, 1u);
    }
  }
}

// Every byte damaged in turn: any status, never a crash or an out-of-bounds access, and
// the output still leaves in whole windows (a shorter piece only as the final flush of a
// decoded entry).
TEST(InflateFaults, DamagedBytes) {
  Inflater inflater;
  ASSERT_TRUE(inflater.Ok());
  for (const auto& [name, stream] : SmallStreams()) {
    SCOPED_TRACE(name);
    size_t step = stream.size() > 4000 ? 61 : 1;
    for (size_t at = 0; at < stream.size(); at += step) {
      for (uint8_t flip : {0x01, 0x80, 0xFF}) {
        Bytes damaged = stream;
        damaged[at] ^= flip;
        Result r = Decode(inflater, damaged);
        EXPECT_TRUE(FlushesAreWholeWindows(r)) << "byte " << at << " ^ " << int(flip);
      }
    }
  }
}

TEST(InflateFaults, AbortFlagAlreadySetStopsAtTheFirstByte) {
  Inflater inflater;
  ASSERT_TRUE(inflater.Ok());
  for (const auto& [name, stream] : SmallStreams()) {
    SCOPED_TRACE(name);
    Options opt;
    opt.abortBefore = true;
    Result r = Decode(inflater, stream, opt);
    EXPECT_EQ(r.status, InflateStatus::kInputAborted);
    EXPECT_TRUE(r.flushes.empty());
  }
}

// The flag set while a window is being written (the cancel question on the main thread)
// stops the decoder at the next input byte or the next flush, whichever comes first.
TEST(InflateFaults, AbortFlagSetDuringDecoding) {
  Inflater inflater;
  ASSERT_TRUE(inflater.Ok());
  Bytes data = MakeData(DataKind::kText, 300000, 6);
  for (int level : {0, 1, 9}) {
    SCOPED_TRACE(level);
    Options opt;
    opt.abortOnFirstFlush = true;
    Result r = Decode(inflater, ZlibDeflate(data, level, Z_DEFAULT_STRATEGY), opt);
    EXPECT_TRUE(r.status == InflateStatus::kInputAborted || r.status == InflateStatus::kFlushAborted);
    EXPECT_EQ(r.flushes.size(), 1u);
  }
}

// A stored block that fills the window exactly and ends the stream: after the full
// flush no input byte is read, so the set flag is found at the final flush.
TEST(InflateFaults, AbortFlagFoundAtTheFinalFlush) {
  Inflater inflater;
  ASSERT_TRUE(inflater.Ok());
  BitWriter w;
  w.Bits(1, 1).Bits(0, 2).Align();
  w.Bits(32768, 16).Bits(0xFFFF ^ 32768, 16);
  for (int i = 0; i < 32768; ++i) w.Byte(static_cast<uint8_t>(i));
  Options opt;
  opt.abortOnFirstFlush = true;
  Result r = Decode(inflater, w.Data(), opt);
  EXPECT_EQ(r.status, InflateStatus::kFlushAborted);
  EXPECT_EQ(r.flushes, std::vector<size_t>{32768});
}

// A failing write stops the decoder at once, at the first flush, a middle one or the
// final one.
TEST(InflateFaults, FailingWriter) {
  Inflater inflater;
  ASSERT_TRUE(inflater.Ok());
  Bytes data = MakeData(DataKind::kBinary, 3 * 32768 + 10, 1);
  Bytes packed = ZlibDeflate(data, 6, Z_DEFAULT_STRATEGY);
  for (int failAt = 0; failAt <= 3; ++failAt) {
    SCOPED_TRACE(failAt);
    Options opt;
    opt.failFlushAt = failAt;
    Result r = Decode(inflater, packed, opt);
    EXPECT_EQ(r.status, InflateStatus::kWriteFailed);
    EXPECT_EQ(r.flushes.size(), static_cast<size_t>(failAt));
  }
}

// Without a volume callback, running out of input behaves as in single-file mode.
TEST(InflateFaults, NoVolumeCallback) {
  Inflater inflater;
  ASSERT_TRUE(inflater.Ok());
  Bytes packed = ZlibDeflate(MakeData(DataKind::kText, 1000), 6, Z_DEFAULT_STRATEGY);
  std::atomic<int> abortFlag{0};
  InflateIo io;  // no callbacks at all: output is dropped
  EXPECT_EQ(inflater.Inflate(packed.data(), packed.data() + packed.size() - 1, io, nullptr, &abortFlag),
            InflateStatus::kInputAborted);
  EXPECT_EQ(abortFlag.load(), 1);
  EXPECT_EQ(inflater.Inflate(packed.data(), packed.data() + packed.size(), io, nullptr, nullptr),
            InflateStatus::kOk);
  EXPECT_EQ(inflater.TotalOut(), 1000u);
}

}  // namespace
}  // namespace sfx
