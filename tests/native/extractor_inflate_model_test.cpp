// The decoder on model-built streams: matches reaching the full 32768 bytes back across
// the window's wrap (zlib never goes that far), stored blocks between fixed blocks, whole,
// split into volumes at random points and encrypted; CRC-32 and ZIP decryption against
// known answers. Needs nothing but gtest, so the Windows build runs it too
// (tests/win/extractor_portable.cmake).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "extractor/core/Crc32.h"
#include "extractor/core/Inflate.h"
#include "extractor/core/ZipCrypto.h"
#include "tests/native/extractor_inflate_model.h"

namespace sfx {
namespace {

using inflate_model::Stream;

struct Sink {
  std::vector<uint8_t> out;
  std::vector<size_t> flushes;  // size of every flush, in order
  std::vector<std::vector<uint8_t>> volumes;
  size_t next = 0;
};

bool SinkFlush(void* ctx, const uint8_t* data, size_t count) {
  auto* s = static_cast<Sink*>(ctx);
  s->out.insert(s->out.end(), data, data + count);
  s->flushes.push_back(count);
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
  io.next_input = SinkNext;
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
      // Whole windows, then the rest in one final flush.
      ASSERT_FALSE(sink.flushes.empty());
      for (size_t i = 0; i + 1 < sink.flushes.size(); ++i)
        EXPECT_EQ(sink.flushes[i], kInflateWindowSize) << "flush " << i;
      EXPECT_EQ(sink.flushes.back(), s.plain.size() % kInflateWindowSize);
    }
  }
}

// Truncated in single-file mode: the input-aborted status and the abort flag, never more.
TEST(InflateModel, TruncatedStreamSetsTheAbortFlag) {
  Inflater inflater;
  ASSERT_TRUE(inflater.Ok());
  Stream s = inflate_model::Build(9, 100000);
  InflateIo io;
  std::atomic<int> abortFlag{0};
  EXPECT_EQ(inflater.Inflate(s.packed.data(), s.packed.data() + s.packed.size() / 2, io, nullptr,
                             &abortFlag),
            InflateStatus::kInputAborted);
  EXPECT_EQ(abortFlag.load(), 1);
}

TEST(InflateModel, CrcAndCipherKnownAnswers) {
  const char* check = "123456789";
  EXPECT_EQ(Crc32Update(0, reinterpret_cast<const uint8_t*>(check), 9), 0xCBF43926u);
  std::vector<uint8_t> big(100003);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 131 + (i >> 7));
  EXPECT_EQ(Crc32Update(0, big.data() + 3, big.size() - 3),
            inflate_model::ReferenceCrc(std::vector<uint8_t>(big.begin() + 3, big.end())));
  const uint8_t cipher[24] = {0xce, 0x6f, 0x09, 0x26, 0xe0, 0xb4, 0xb7, 0x5e, 0x5d, 0x6f, 0xfe, 0xec,
                              0x7f, 0xc0, 0xe9, 0xcb, 0xf2, 0xa3, 0x4c, 0xb8, 0xb1, 0x02, 0xca, 0x2f};
  ZipCrypto keys;
  ASSERT_TRUE(keys.CheckHeader("heslo", cipher, 0x78));
  uint8_t plain[12];
  keys.Decrypt(cipher + 12, plain, 12);
  EXPECT_EQ(std::memcmp(plain, "Parvane test", 12), 0);
}

}  // namespace
}  // namespace sfx
