// JPEG decoding: pictures made here with libjpeg's encoder come back with their size and
// colours in either pixel order; damaged data (cut short, wrong or misplaced markers,
// enormous or empty declared sizes) does not load; the size limits hold; and the side
// picture the program carries decodes at its size.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "setup/ui/Jpeg.h"
#include "tests/native/jpeg_encode_support.h"

namespace {

using Bytes = jpegtest::Bytes;
using jpegtest::TEncoding;

// A picture whose left half is colour a and right half colour b, encoded by libjpeg.
Bytes Encode(int width, int height, const uint8_t a[3], const uint8_t b[3], TEncoding how = {}) {
  // Pixels left of width / 2 take colour a and the rest colour b. For width 1 that split is 0, so
  // the whole picture is colour b.
  return jpegtest::Encode(
      width, height,
      [&](int x, int, uint8_t* rgb) { std::memcpy(rgb, x < width / 2 ? a : b, 3); }, how);
}

// Red and blue differ widely in the first and last channels, so a swapped pixel order shows. The
// two greys serve the picture without colour.
const uint8_t kRed[3] = {220, 30, 20};
const uint8_t kBlue[3] = {10, 40, 230};
const uint8_t kGrey[3] = {90, 90, 90};
const uint8_t kLight[3] = {200, 200, 200};

Bytes Sample(int width = 64, int height = 48) { return Encode(width, height, kRed, kBlue); }

// Offset of the first marker segment with this marker code (FF code) before the scan data,
// or 0.
size_t FindSegment(const Bytes& b, uint8_t code) {
  // Starts after the 2-byte start marker and steps from segment to segment. Each segment is FF,
  // its code and a big-endian length that counts its own two bytes, so the next one begins 2 +
  // length bytes on. The code is compared before the stop at the scan header (DA), so DA itself
  // can be found. 0 means not found, since offset 0 holds the start marker.
  size_t at = 2;
  while (at + 4 <= b.size() && b[at] == 0xFF) {
    if (b[at + 1] == code) return at;
    if (b[at + 1] == 0xDA) break;
    at += 2 + (size_t{b[at + 2]} << 8 | b[at + 3]);
  }
  return 0;
}

// The pixel at (x, y) of a decoded picture, in its own order.
const uint8_t* Pixel(const TDecodedPicture& p, uint32_t x, uint32_t y) {
  // Rows are Stride bytes apart and each pixel is 3 bytes wide.
  return p.Pixels.data() + p.Stride * y + size_t{x} * 3;
}

void ExpectNear(const uint8_t* pixel, uint8_t c0, uint8_t c1, uint8_t c2) {
  // A tolerance of 6 per channel absorbs the loss of JPEG compression.
  EXPECT_NEAR(pixel[0], c0, 6);
  EXPECT_NEAR(pixel[1], c1, 6);
  EXPECT_NEAR(pixel[2], c2, 6);
}

// A 64-pixel row of 3 bytes is 192 bytes, already a multiple of 4, so Stride has no padding here.
// Pixels at x = 4 and x = 60 stay clear of the colour edge at x = 32, where compression blurs. In
// Bgr order the first and last channels swap.
TEST(JpegDecode, ColoursComeBackInTheOrderAsked) {
  struct Case {
    const char* name;
    TEncoding how;
    TPixelOrder order;
  } cases[] = {
      {"baseline RGB", {}, TPixelOrder::Rgb},
      {"baseline BGR", {}, TPixelOrder::Bgr},
      {"progressive BGR", {false, true, 100}, TPixelOrder::Bgr},
      {"lower quality RGB", {false, false, 75}, TPixelOrder::Rgb},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes jpeg = Encode(64, 48, kRed, kBlue, c.how);
    TDecodedPicture p;
    ASSERT_TRUE(DecodeJpeg(jpeg.data(), jpeg.size(), c.order, p));
    EXPECT_EQ(p.Width, 64u);
    EXPECT_EQ(p.Height, 48u);
    EXPECT_EQ(p.Stride, 192u);
    ASSERT_EQ(p.Pixels.size(), 192u * 48u);
    for (uint32_t y : {0u, 20u, 47u}) {
      const uint8_t* left = Pixel(p, 4, y);
      const uint8_t* right = Pixel(p, 60, y);
      if (c.order == TPixelOrder::Rgb) {
        ExpectNear(left, kRed[0], kRed[1], kRed[2]);
        ExpectNear(right, kBlue[0], kBlue[1], kBlue[2]);
      } else {
        ExpectNear(left, kRed[2], kRed[1], kRed[0]);
        ExpectNear(right, kBlue[2], kBlue[1], kBlue[0]);
      }
    }
  }
}

// Stride is width times 3 rounded up to a multiple of 4, so width 1 gives 4, 5 gives 16 and 7
// gives 24. Every padding byte must be 0.
TEST(JpegDecode, RowsArePaddedToFourBytesWithZeros) {
  for (int width : {1, 2, 3, 5, 7}) {
    SCOPED_TRACE(width);
    const Bytes jpeg = Sample(width, 9);
    TDecodedPicture p;
    ASSERT_TRUE(DecodeJpeg(jpeg.data(), jpeg.size(), TPixelOrder::Bgr, p));
    EXPECT_EQ(p.Stride % 4, 0u);
    EXPECT_GE(p.Stride, size_t(width) * 3);
    EXPECT_LT(p.Stride, size_t(width) * 3 + 4);
    for (uint32_t y = 0; y < p.Height; ++y)
      for (size_t pad = size_t(width) * 3; pad < p.Stride; ++pad)
        ASSERT_EQ(p.Pixels[p.Stride * y + pad], 0) << "row " << y;
  }
}

// A grey picture comes back with three channels per pixel, each close to the grey level.
TEST(JpegDecode, GreyPicturesBecomeColourPixels) {
  const Bytes jpeg = Encode(32, 16, kGrey, kLight, TEncoding{true, false, 100});
  TDecodedPicture p;
  ASSERT_TRUE(DecodeJpeg(jpeg.data(), jpeg.size(), TPixelOrder::Rgb, p));
  ExpectNear(Pixel(p, 2, 2), 90, 90, 90);
  ExpectNear(Pixel(p, 30, 14), 200, 200, 200);
}

// A red row 1 and a blue row 30 show that rows are not stored bottom-up.
TEST(JpegDecode, TheTopRowComesFirst) {
  // Top half red, bottom half blue.
  const int height = 32;
  const Bytes jpeg = jpegtest::Encode(16, height, [&](int, int y, uint8_t* rgb) {
    std::memcpy(rgb, y < height / 2 ? kRed : kBlue, 3);
  });

  TDecodedPicture p;
  ASSERT_TRUE(DecodeJpeg(jpeg.data(), jpeg.size(), TPixelOrder::Rgb, p));
  ExpectNear(Pixel(p, 8, 1), kRed[0], kRed[1], kRed[2]);
  ExpectNear(Pixel(p, 8, 30), kBlue[0], kBlue[1], kBlue[2]);
}

// One way to damage a good picture.
struct TDamage {
  // apply takes a good picture by value and returns the damaged copy.
  const char* name;
  Bytes (*apply)(Bytes);
};

Bytes Cut(Bytes b, size_t keep) {
  // Cutting to more than the size keeps everything.
  b.resize(std::min(keep, b.size()));
  return b;
}

Bytes SetSize(Bytes b, unsigned width, unsigned height) {
  // 0xC0 is the baseline frame header. After FF C0, two length bytes and one precision byte come
  // the height and then the width, each two bytes big-endian. Without that segment the result is
  // empty.
  const size_t sof = FindSegment(b, 0xC0);
  if (sof == 0) return Bytes();
  b[sof + 5] = static_cast<uint8_t>(height >> 8);
  b[sof + 6] = static_cast<uint8_t>(height);
  b[sof + 7] = static_cast<uint8_t>(width >> 8);
  b[sof + 8] = static_cast<uint8_t>(width);
  return b;
}

// Offset of the first byte of entropy-coded data after the scan header.
size_t ScanStart(const Bytes& b) {
  const size_t sos = FindSegment(b, 0xDA);
  // Start of the scan data: the header's offset, plus its 2 marker bytes, plus its length.
  return sos + 2 + (size_t{b[sos + 2]} << 8 | b[sos + 3]);
}

// The marker FF code written a third of the way into the scan data.
Bytes MarkerInScan(Bytes b, uint8_t code) {
  const size_t start = ScanStart(b);
  // A third of the way into the entropy-coded data, two bytes are overwritten with FF and the
  // code, so the decoder meets a marker in the middle of the scan.
  const size_t at = start + (b.size() - start) / 3;
  b[at] = 0xFF;
  b[at + 1] = code;
  return b;
}

// Each entry must change the bytes, which the test asserts before decoding.
const TDamage kDamages[] = {
    {"empty", [](Bytes) { return Bytes(); }},
    {"only the start marker", [](Bytes b) { return Cut(b, 2); }},
    {"cut inside the headers", [](Bytes b) { return Cut(b, FindSegment(b, 0xC4) + 5); }},
    {"cut right after the scan header", [](Bytes b) { return Cut(b, ScanStart(b)); }},
    {"cut in the middle of the scan",
     [](Bytes b) { return Cut(b, ScanStart(b) + (b.size() - ScanStart(b)) / 2); }},
    {"no end marker", [](Bytes b) { return Cut(b, b.size() - 2); }},
    {"no start marker", [](Bytes b) { b[1] = 0xD9; return b; }},
    {"not a JPEG at all",
     [](Bytes) { return Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13}; }},
    {"quantisation tables turned into comments",
     [](Bytes b) {
       // Every quantisation table segment (DB) becomes a comment (FE). The search restarts from
       // the beginning each round and ends once no DB is left.
       for (size_t at; (at = FindSegment(b, 0xDB)) != 0;) b[at + 1] = 0xFE;
       return b;
     }},
    {"frame header of a lossless picture", [](Bytes b) { b[FindSegment(b, 0xC0) + 1] = 0xC3; return b; }},
    {"frame header removed",
     [](Bytes b) { b[FindSegment(b, 0xC0) + 1] = 0xFE; return b; }},
    {"restart marker inside the scan",
     [](Bytes b) { return MarkerInScan(b, 0xD3); }},
    {"end marker inside the scan",
     [](Bytes b) { return MarkerInScan(b, 0xD9); }},
    {"declared 65000 x 65000", [](Bytes b) { return SetSize(b, 65000, 65000); }},
    {"declared 65000 x 1", [](Bytes b) { return SetSize(b, 65000, 1); }},
    {"declared 1 x 65000", [](Bytes b) { return SetSize(b, 1, 65000); }},
    {"declared 16385 x 16", [](Bytes b) { return SetSize(b, 16385, 16); }},
    {"declared 8000 x 8000 (too many pixels)", [](Bytes b) { return SetSize(b, 8000, 8000); }},
    {"declared height 0", [](Bytes b) { return SetSize(b, 64, 0); }},
    {"declared width 0", [](Bytes b) { return SetSize(b, 0, 48); }},
    {"declared larger than the data", [](Bytes b) { return SetSize(b, 64, 96); }},
};

// The untouched picture must load first, so each later failure comes from its damage. Each output
// is preset with leftover data, and a failed decode must reset width, height and pixels.
TEST(JpegDecode, DamagedDataDoesNotLoad) {
  const Bytes good = Sample();
  TDecodedPicture check;
  ASSERT_TRUE(DecodeJpeg(good.data(), good.size(), TPixelOrder::Rgb, check));
  for (const TDamage& d : kDamages) {
    SCOPED_TRACE(d.name);
    const Bytes bad = d.apply(good);
    ASSERT_NE(bad, good);
    TDecodedPicture p;
    p.Width = 7;  // whatever was there goes
    p.Pixels.assign(5, 1);
    EXPECT_FALSE(DecodeJpeg(bad.data(), bad.size(), TPixelOrder::Bgr, p));
    EXPECT_EQ(p.Width, 0u);
    EXPECT_EQ(p.Height, 0u);
    EXPECT_TRUE(p.Pixels.empty());
  }
}

TEST(JpegDecode, EveryCutOfAPictureFailsCleanly) {
  // Cut after every byte of a small progressive picture: nothing may crash, hang or load.
  const Bytes good = Encode(24, 16, kRed, kBlue, TEncoding{false, true, 90});
  // keep runs from 0 to 3 bytes short of the full size, so every cut also loses data before the
  // 2-byte end marker.
  for (size_t keep = 0; keep + 2 < good.size(); ++keep) {
    TDecodedPicture p;
    ASSERT_FALSE(DecodeJpeg(good.data(), keep, TPixelOrder::Rgb, p)) << "cut at " << keep;
  }
}

// The picture is 100 by 50, or 5000 pixels. A side limit of 99 or a pixel limit of 4999 refuses
// it, and so does a side limit of 50 even with room for 100000 pixels. Limits equal to its size
// let it load.
TEST(JpegDecode, LimitsAreCheckedBeforeDecoding) {
  const Bytes jpeg = Sample(100, 50);
  struct Case {
    uint32_t maxSide;
    uint64_t maxPixels;
    bool loads;
  } cases[] = {
      {100, 5000, true}, {99, 5000, false}, {100, 4999, false}, {16384, 40000000, true},
      {50, 100000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.maxSide) + "/" + std::to_string(c.maxPixels));
    TDecodedPicture p;
    EXPECT_EQ(DecodeJpeg(jpeg.data(), jpeg.size(), TPixelOrder::Rgb, p, TPictureLimits{c.maxSide, c.maxPixels}),
              c.loads);
  }
}

TEST(JpegDecode, TheProgramsSidePictureIsOneHundredTwentyBy260) {
  // PARVANE_SOURCE must name the source tree, and the picture is read from setup/app/side.jpg
  // below it.
  const char* source = std::getenv("PARVANE_SOURCE");
  ASSERT_NE(source, nullptr) << "PARVANE_SOURCE names the source tree";
  std::ifstream in(std::string(source) + "/setup/app/side.jpg", std::ios::binary);
  ASSERT_TRUE(in) << "setup/app/side.jpg";
  const Bytes jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TDecodedPicture p;
  ASSERT_TRUE(DecodeJpeg(jpeg.data(), jpeg.size(), TPixelOrder::Bgr, p));
  EXPECT_EQ(p.Width, 120u);
  EXPECT_EQ(p.Height, 260u);
}

}  // namespace
