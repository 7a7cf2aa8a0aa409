// The decoder against zlib's raw deflate output: every level and strategy over text,
// binary, repetitive and random data of the sizes around the window's edges, comparing
// the bytes, the CRC, the flush pieces and the compressed bytes consumed.
#include <gtest/gtest.h>

#include "tests/native/extractor_inflate_support.h"

namespace sfx {
namespace {

using namespace testing_inflate;

struct Strategy {
  int value;
  const char* name;
};
const Strategy kStrategies[] = {{Z_DEFAULT_STRATEGY, "default"},
                                {Z_FILTERED, "filtered"},
                                {Z_HUFFMAN_ONLY, "huffman"},
                                {Z_RLE, "rle"},
                                {Z_FIXED, "fixed"}};
const DataKind kKinds[] = {DataKind::kText, DataKind::kBinary, DataKind::kRepetitive,
                           DataKind::kRandom};

// Every flush but the last is a full window; the last holds the rest (0 when the output
// is a multiple of 32768); together they are the output.
void ExpectFlushPattern(const Result& run, size_t size) {
  ASSERT_EQ(run.flushes.size(), size / kInflateWindowSize + 1);
  for (size_t i = 0; i + 1 < run.flushes.size(); ++i) EXPECT_EQ(run.flushes[i], kInflateWindowSize);
  EXPECT_EQ(run.flushes.back(), size % kInflateWindowSize);
}

void CheckRoundTrip(Inflater& inflater, const Bytes& data, int level, const Strategy& st) {
  Bytes packed = ZlibDeflate(data, level, st.value);
  ASSERT_FALSE(packed.empty());
  Result run = Decode(inflater, packed);
  ASSERT_EQ(run.status, InflateStatus::kOk);
  ASSERT_EQ(run.output.size(), data.size());
  ASSERT_TRUE(run.output == data);
  EXPECT_EQ(run.crc, ZlibCrc(data));
  EXPECT_EQ(run.totalOut, data.size());
  EXPECT_EQ(run.totalIn, packed.size());
  EXPECT_EQ(run.spansAsked, 0u);  // never reads past the stream
  ExpectFlushPattern(run, data.size());
}

TEST(InflateZlib, EveryLevelStrategyKindAndEdgeSize) {
  Inflater inflater;
  ASSERT_TRUE(inflater.Ok());
  const size_t kSizes[] = {0, 1, 2, 258, 32767, 32768, 32769, 65536 + 100};
  for (DataKind kind : kKinds) {
    for (size_t size : kSizes) {
      Bytes data = MakeData(kind, size, static_cast<uint32_t>(size) + 7);
      for (int level = 0; level <= 9; ++level) {
        for (const Strategy& st : kStrategies) {
          SCOPED_TRACE(std::string(KindName(kind)) + " size " + std::to_string(size) + " level " +
                       std::to_string(level) + " " + st.name);
          CheckRoundTrip(inflater, data, level, st);
        }
      }
    }
  }
}

TEST(InflateZlib, SeveralMegabytes) {
  Inflater inflater;
  ASSERT_TRUE(inflater.Ok());
  for (DataKind kind : kKinds) {
    Bytes data = MakeData(kind, 3 * 1024 * 1024 + 12345, 99);
    // Every strategy at the usual level, the default strategy at the levels' extremes.
    for (const Strategy& st : kStrategies) {
      SCOPED_TRACE(std::string(KindName(kind)) + " level 6 " + st.name);
      CheckRoundTrip(inflater, data, 6, st);
    }
    for (int level : {0, 1, 9}) {
      SCOPED_TRACE(std::string(KindName(kind)) + " level " + std::to_string(level));
      CheckRoundTrip(inflater, data, level, kStrategies[0]);
    }
  }
}

// One decoder serves many entries; the window keeps old bytes between them, which must
// not leak into the next entry's output.
TEST(InflateZlib, DecoderReusedAcrossEntries) {
  Inflater inflater;
  ASSERT_TRUE(inflater.Ok());
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    Bytes data = MakeData(seed % 2 ? DataKind::kText : DataKind::kRepetitive, 20000 * seed, seed);
    CheckRoundTrip(inflater, data, static_cast<int>(seed), kStrategies[seed % 5]);
  }
}

// The input split into volumes at every point of a small stream, and into one-byte
// spans: the output stays the same and no span is asked for beyond the stream.
TEST(InflateZlib, InputSplitAtEveryPoint) {
  Inflater inflater;
  ASSERT_TRUE(inflater.Ok());
  Bytes text = MakeData(DataKind::kText, 3000, 5);
  for (const Strategy& st : kStrategies) {
    for (int level : {0, 6}) {
      Bytes packed = ZlibDeflate(text, level, st.value);
      SCOPED_TRACE(std::string(st.name) + " level " + std::to_string(level));
      for (size_t cut = 0; cut <= packed.size(); ++cut) {
        Options opt;
        opt.cuts = {cut};
        Result run = Decode(inflater, packed, opt);
        ASSERT_EQ(run.status, InflateStatus::kOk) << "cut " << cut;
        ASSERT_TRUE(run.output == text) << "cut " << cut;
        EXPECT_EQ(run.totalIn, packed.size());
        EXPECT_LE(run.spansAsked, 1u);
      }
      Options bytes;
      for (size_t cut = 1; cut < packed.size(); ++cut) bytes.cuts.push_back(cut);
      Result run = Decode(inflater, packed, bytes);
      ASSERT_EQ(run.status, InflateStatus::kOk);
      ASSERT_TRUE(run.output == text);
      EXPECT_EQ(run.crc, ZlibCrc(text));
    }
  }
}

// Volumes of uneven sizes, including empty ones, over a large stream.
TEST(InflateZlib, LargeStreamOverManyVolumes) {
  Inflater inflater;
  ASSERT_TRUE(inflater.Ok());
  Bytes data = MakeData(DataKind::kBinary, 400000, 3);
  Bytes packed = ZlibDeflate(data, 6, Z_DEFAULT_STRATEGY);
  Options opt;
  for (size_t cut = 1000; cut < packed.size(); cut += 7919) {
    opt.cuts.push_back(cut);
    opt.cuts.push_back(cut);  // an empty volume in between
  }
  Result run = Decode(inflater, packed, opt);
  ASSERT_EQ(run.status, InflateStatus::kOk);
  ASSERT_TRUE(run.output == data);
  ExpectFlushPattern(run, data.size());
}

// Data behind the stream's end (the next local header) is never read into.
TEST(InflateZlib, TrailingBytesAreNotConsumed) {
  Inflater inflater;
  ASSERT_TRUE(inflater.Ok());
  Bytes data = MakeData(DataKind::kText, 5000, 8);
  Bytes packed = ZlibDeflate(data, 9, Z_DEFAULT_STRATEGY);
  Bytes withTail = packed;
  for (int i = 0; i < 64; ++i) withTail.push_back(0xA5);
  Result run = Decode(inflater, withTail);
  ASSERT_EQ(run.status, InflateStatus::kOk);
  ASSERT_TRUE(run.output == data);
  EXPECT_EQ(run.totalIn, packed.size());
}

}  // namespace
}  // namespace sfx
