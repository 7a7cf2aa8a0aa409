// The Windows build of the Deflate decoder, CRC-32 and ZIP decryption on the same
// model-built streams as the native tests: full-distance matches across the window's
// wrap, stored blocks, volumes and encryption, checked against a bit-at-a-time CRC.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "extractor/core/Crc32.h"
#include "extractor/core/Inflate.h"
#include "extractor/core/ZipCrypto.h"
#include "tests/native/extractor_inflate_model.h"

namespace sfx {
namespace {

// `Inflate` is handed volume 0 directly, so `next` starts at 1. `out` gathers every flushed byte
// and `flushes` records the size of each flush.
struct Feed {
  std::vector<std::vector<uint8_t>> volumes;
  size_t next = 1;
  std::vector<uint8_t> out;
  std::vector<size_t> flushes;
};

// Returning false once every volume has been handed out is the input's end. Otherwise `*next` and
// `*end` span the next volume.
bool FeedNext(void* ctx, const uint8_t** next, const uint8_t** end) {
  Feed* f = static_cast<Feed*>(ctx);
  if (f->next >= f->volumes.size()) return false;
  *next = f->volumes[f->next].data();
  *end = *next + f->volumes[f->next].size();
  ++f->next;
  return true;
}

// Appends the decoded bytes and always returns true, so output is never refused.
bool FeedFlush(void* ctx, const uint8_t* data, size_t count) {
  Feed* f = static_cast<Feed*>(ctx);
  f->out.insert(f->out.end(), data, data + count);
  f->flushes.push_back(count);
  return true;
}

// Three seeds times three variants: 0 is one whole volume, 1 is three volumes, 2 is three volumes
// of encrypted bytes.
TEST(InflateWin, ModelStreamsWholeSplitAndEncrypted) {
  Inflater inflater;
  ASSERT_TRUE(inflater.Ok());
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    inflate_model::Stream s = inflate_model::Build(seed, 300000);
    uint32_t crc = inflate_model::ReferenceCrc(s.plain);
    for (int variant = 0; variant < 3; ++variant) {
      SCOPED_TRACE(seed * 10 + variant);
      Feed feed;
      std::vector<uint8_t> packed = s.packed;
      ZipCrypto keys;
      // The second `Init` resets the keys to their starting state so they decrypt what the first
      // set encrypted. Without it they would continue from the state encryption left them in.
      if (variant == 2) {
        keys.Init("heslo");
        for (uint8_t& b : packed) b = keys.EncryptByte(b);
        keys.Init("heslo");
      }
      if (variant >= 1) {
        // For example, 3000 packed bytes give volumes [0,1000), [1000,2005) and [2005,3000), so
        // the middle volume is 5 bytes longer than a third.
        size_t third = packed.size() / 3;
        feed.volumes.emplace_back(packed.begin(), packed.begin() + third);
        feed.volumes.emplace_back(packed.begin() + third, packed.begin() + 2 * third + 5);
        feed.volumes.emplace_back(packed.begin() + 2 * third + 5, packed.end());
      } else {
        feed.volumes.push_back(packed);
      }
      InflateIo io;
      io.context = &feed;
      io.nextInput = FeedNext;
      io.flush = FeedFlush;
      std::atomic<int> abortFlag{0};
      // The same inflater serves all nine runs, so its CRC is reset before each one.
      inflater.Crc().Reset();
      const std::vector<uint8_t>& first = feed.volumes[0];
      ASSERT_EQ(inflater.Inflate(first.data(), first.data() + first.size(), io,
                                 variant == 2 ? &keys : nullptr, &abortFlag),
                InflateStatus::kOk);
      ASSERT_TRUE(feed.out == s.plain);
      EXPECT_EQ(inflater.Crc().Value(), crc);
      // Every flush except the last is exactly 32768 bytes; the last may be shorter.
      for (size_t i = 0; i + 1 < feed.flushes.size(); ++i) EXPECT_EQ(feed.flushes[i], 32768u);
    }
  }
}

// Truncated in single-file mode: the data error status and the abort flag, never more.
TEST(InflateWin, TruncatedStreamSetsTheAbortFlag) {
  // Only half the packed bytes are given and `io` has no next-input callback set.
  Inflater inflater;
  ASSERT_TRUE(inflater.Ok());
  inflate_model::Stream s = inflate_model::Build(9, 100000);
  InflateIo io;
  std::atomic<int> abortFlag{0};
  EXPECT_EQ(inflater.Inflate(s.packed.data(), s.packed.data() + s.packed.size() / 2, io, nullptr,
                             &abortFlag),
            InflateStatus::kInputAborted);
  EXPECT_EQ(abortFlag.load(), 1);
}

TEST(InflateWin, CrcAndCipherKnownAnswers) {
  const char* check = "123456789";
  // 0xCBF43926 is the standard CRC-32 check value for "123456789".
  EXPECT_EQ(Crc32Update(0, reinterpret_cast<const uint8_t*>(check), 9), 0xCBF43926u);
  std::vector<uint8_t> big(100003);
  // The sum starts 3 bytes into the buffer and is compared with the bit-at-a-time reference over
  // the same bytes.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 131 + (i >> 7));
  EXPECT_EQ(Crc32Update(0, big.data() + 3, big.size() - 3),
            inflate_model::ReferenceCrc(std::vector<uint8_t>(big.begin() + 3, big.end())));
  // The first 12 bytes are the encryption header, checked against the byte 0x78. The next 12 bytes
  // are the encrypted data.
  const uint8_t cipher[24] = {0xce, 0x6f, 0x09, 0x26, 0xe0, 0xb4, 0xb7, 0x5e, 0x5d, 0x6f, 0xfe, 0xec,
                              0x7f, 0xc0, 0xe9, 0xcb, 0xf2, 0xa3, 0x4c, 0xb8, 0xb1, 0x02, 0xca, 0x2f};
  ZipCrypto keys;
  ASSERT_TRUE(keys.CheckHeader("heslo", cipher, 0x78));
  uint8_t plain[12];
  // `Decrypt` continues from the key state `CheckHeader` left after reading the 12 header bytes.
  keys.Decrypt(cipher + 12, plain, 12);
  EXPECT_EQ(std::memcmp(plain, "Parvane test", 12), 0);
}

}  // namespace
}  // namespace sfx
