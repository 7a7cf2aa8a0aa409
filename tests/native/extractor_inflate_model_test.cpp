// The decoder on model-built streams: matches reaching the full 32768 bytes back across
// the window's wrap (zlib never goes that far), stored blocks between fixed blocks, whole,
// split into volumes at random points and encrypted.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>

#include "extractor/core/Inflate.h"
#include "tests/native/extractor_inflate_model.h"

namespace sfx {
namespace {

using inflate_model::Stream;

struct Sink {
  std::vector<uint8_t> out;
  std::vector<std::vector<uint8_t>> volumes;
  size_t next = 0;
};

bool SinkFlush(void* ctx, const uint8_t* data, size_t count) {
  auto* s = static_cast<Sink*>(ctx);
  s->out.insert(s->out.end(), data, data + count);
  return true;
}

bool SinkNext(void* ctx, const uint8_t** next, const uint8_t** end) {
  auto* s = static_cast<Sink*>(ctx);
  if (s->next >= s->volumes.size()) return false;
  *next = s->volumes[s->next].data();
  *end = *next + s->volumes[s->next].size();
  ++s->next;
  return true;
}

// Decodes `packed` split at `cuts` (sorted), optionally with keys ready for the data.
InflateStatus DecodeModel(Inflater& inflater, const std::vector<uint8_t>& packed,
                          const std::vector<size_t>& cuts, ZipCrypto* keys, Sink& sink) {
  size_t start = 0;
  for (size_t c : cuts) {
    sink.volumes.emplace_back(packed.begin() + start, packed.begin() + c);
    start = c;
  }
  sink.volumes.emplace_back(packed.begin() + start, packed.end());
  sink.next = 1;
  InflateIo io;
  io.context = &sink;
  io.flush = SinkFlush;
  io.nextInput = SinkNext;
  std::atomic<int> abortFlag{0};
  inflater.Crc().Reset();
  const std::vector<uint8_t>& first = sink.volumes[0];
  return inflater.Inflate(first.data(), first.data() + first.size(), io, keys, &abortFlag);
}

TEST(InflateModel, FullDistancesAcrossTheWindowWrap) {
  Inflater inflater;
  ASSERT_TRUE(inflater.Ok());
  std::mt19937 rng(5);
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    Stream s = inflate_model::Build(seed, 500000);
    uint32_t crc = inflate_model::ReferenceCrc(s.plain);
    for (int variant = 0; variant < 3; ++variant) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " variant " + std::to_string(variant));
      std::vector<size_t> cuts;
      if (variant >= 1) {
        for (int i = 0; i < 20; ++i) cuts.push_back(rng() % (s.packed.size() + 1));
        std::sort(cuts.begin(), cuts.end());
      }
      std::vector<uint8_t> packed = s.packed;
      ZipCrypto keys;
      if (variant == 2) {
        keys.Init("model");
        for (uint8_t& b : packed) b = keys.EncryptByte(b);
        keys.Init("model");
      }
      Sink sink;
      ASSERT_EQ(DecodeModel(inflater, packed, cuts, variant == 2 ? &keys : nullptr, sink),
                InflateStatus::kOk);
      ASSERT_EQ(sink.out.size(), s.plain.size());
      ASSERT_TRUE(sink.out == s.plain);
      EXPECT_EQ(inflater.Crc().Value(), crc);
      EXPECT_EQ(inflater.TotalIn(), s.packed.size());
    }
  }
}

}  // namespace
}  // namespace sfx
