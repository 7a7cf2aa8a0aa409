// CRC-32 of the ZIP format: the check value, the table, and the eight-byte loop against
// zlib's crc32 over every length and alignment around its edges, in pieces and whole.
#include <gtest/gtest.h>

#include <zlib.h>

#include <random>
#include <vector>

#include "extractor/core/Crc32.h"

namespace sfx {
namespace {

TEST(Crc32, CheckValueAndTable) {
  const char* check = "123456789";
  EXPECT_EQ(Crc32Update(0, reinterpret_cast<const uint8_t*>(check), 9), 0xCBF43926u);
  EXPECT_EQ(Crc32Update(0, nullptr, 0), 0u);
  EXPECT_EQ(Crc32Table()[0], 0u);
  EXPECT_EQ(Crc32Table()[128], 0xEDB88320u);
  EXPECT_EQ(Crc32Table()[255], 0x2D02EF8Du);
  // The raw register step the encryption keys use.
  EXPECT_EQ(Crc32Byte(0xFFFFFFFFu, '1') ^ 0xFFFFFFFFu,
            Crc32Update(0, reinterpret_cast<const uint8_t*>(check), 1));
}

// Both ways of computing it: Crc32Update (carry-less multiplication for runs of 64
// bytes and more where the processor has it) and the tables alone, from any start value.
TEST(Crc32, MatchesZlibAtEveryLengthAndAlignment) {
  std::mt19937 rng(7);
  std::vector<uint8_t> data(4096 + 16);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  struct Way {
    const char* name;
    uint32_t (*update)(uint32_t, const uint8_t*, size_t);
  } ways[] = {{"Crc32Update", Crc32Update}, {"Crc32UpdateTables", Crc32UpdateTables}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    for (size_t offset = 0; offset < 16; ++offset) {
      for (size_t len = 0; len < 300; ++len) {
        const uint8_t* p = data.data() + offset;
        const uint32_t start = len % 3 == 0 ? 0 : static_cast<uint32_t>(rng());
        ASSERT_EQ(way.update(start, p, len), crc32(start, p, static_cast<uInt>(len)))
            << "offset " << offset << " length " << len;
      }
      // Runs of 256 and 512 bytes and more go 128 or 256 bytes a round where the
      // processor allows.
      for (size_t len : {383u, 384u, 385u, 399u, 400u, 511u, 512u, 513u, 767u, 768u, 769u, 1023u, 1151u,
                         1279u, 1280u, 1535u, 1536u, 2047u}) {
        const uint8_t* p = data.data() + offset;
        const uint32_t start = static_cast<uint32_t>(rng());
        ASSERT_EQ(way.update(start, p, len), crc32(start, p, static_cast<uInt>(len)))
            << "offset " << offset << " length " << len;
      }
      const uint8_t* p = data.data() + offset;
      EXPECT_EQ(way.update(0, p, 4096), crc32(0, p, 4096));
    }
  }
}

// The accumulator over pieces of any size equals the CRC of the whole.
TEST(Crc32, AccumulatorOverPieces) {
  std::mt19937 rng(9);
  std::vector<uint8_t> data(100000);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  uint32_t whole = static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
  for (size_t piece : {1u, 3u, 8u, 13u, 4096u, 32768u}) {
    Crc32 acc;
    for (size_t at = 0; at < data.size(); at += piece)
      acc.Update(data.data() + at, std::min(piece, data.size() - at));
    EXPECT_EQ(acc.Value(), whole) << piece;
    acc.Reset();
    EXPECT_EQ(acc.Value(), 0u);
  }
}

}  // namespace
}  // namespace sfx
