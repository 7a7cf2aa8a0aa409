// Pictures on Windows under wine: JPEG files placed into a bitmap tiled (the last tiles cut
// at the edges), centred (a larger picture with negative offsets) and stretched; files that
// are missing or damaged leave the target as it was; and setup.exe's own side picture.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "setup/ui/Painting.h"
#include "setup/ui/Picture_win.h"
#include "tests/native/jpeg_encode_support.h"

namespace {

using Bytes = jpegtest::Bytes;
using TColour = COLORREF;

constexpr TColour kRed = RGB(220, 30, 20);
constexpr TColour kBlue = RGB(10, 40, 230);
constexpr TColour kGreen = RGB(30, 200, 60);
constexpr TColour kYellow = RGB(240, 220, 40);
constexpr TColour kSilver = RGB(192, 192, 192);

// A width x height picture in four quadrants: red top left, blue top right, green bottom
// left, yellow bottom right. Quadrants of 16-pixel multiples keep JPEG's blocks one colour.
Bytes Quadrants(int width, int height) {
  return jpegtest::Encode(width, height, [&](int x, int y, uint8_t* rgb) {
    const bool top = y < height / 2;
    const bool left = x < width / 2;
    const TColour c = top ? (left ? kRed : kBlue) : (left ? kGreen : kYellow);
    rgb[0] = GetRValue(c);
    rgb[1] = GetGValue(c);
    rgb[2] = GetBValue(c);
  });
}

class PictureFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    folder_ = std::string(temp) + "parvane-picture-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder_.c_str(), nullptr);
  }
  void TearDown() override {
    for (const std::string& f : files_) DeleteFileA(f.c_str());
    RemoveDirectoryA(folder_.c_str());
  }
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = folder_ + "\\" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
      if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    files_.push_back(path);
    return path;
  }
  std::string folder_;
  std::vector<std::string> files_;
};

// Near enough to the colour the picture holds there: the test pictures are made and decoded
// with the fast integer DCT (all the Windows builds' libjpeg has) and halved colour
// resolution, which move a colour by up to about 20 near another one; the quadrants' colours
// are hundreds apart.
::testing::AssertionResult Near(TColour got, TColour want) {
  const int d = std::abs(GetRValue(got) - GetRValue(want)) + std::abs(GetGValue(got) - GetGValue(want)) +
                std::abs(GetBValue(got) - GetBValue(want));
  if (d <= 24) return ::testing::AssertionSuccess();
  char text[96];
  std::snprintf(text, sizeof text, "got %02X%02X%02X, want %02X%02X%02X", GetRValue(got),
                GetGValue(got), GetBValue(got), GetRValue(want), GetGValue(want), GetBValue(want));
  return ::testing::AssertionFailure() << text;
}

struct TSample {
  int x, y;
  TColour colour;
};

void ExpectSamples(const TBitmapCanvas& canvas, const std::vector<TSample>& samples) {
  for (const TSample& s : samples)
    EXPECT_TRUE(Near(GetPixel(canvas.DC(), s.x, s.y), s.colour)) << "at " << s.x << "," << s.y;
}

TEST_F(PictureFiles, EachViewTypePlacesThePicture) {
  const std::string file = Write("quadrants.jpg", Quadrants(32, 32));
  struct Case {
    const char* name;
    uint8_t viewType;
    int width, height;
    std::vector<TSample> samples;
  } cases[] = {
      // Tiles at 0, 32, 64 across (the third cut) and 0, 32 down (the second cut).
      {"tiled", kViewTile, 80, 40,
       {{4, 4, kRed}, {20, 4, kBlue}, {4, 20, kGreen}, {20, 20, kYellow}, {36, 4, kRed},
        {52, 20, kYellow}, {68, 4, kRed}, {79, 12, kRed}, {4, 36, kRed}, {76, 39, kRed},
        {52, 36, kBlue}}},
      // Larger than the area: drawn at (-6, -6), its edges cut on every side.
      {"centred, larger than the area", kViewCentre, 20, 20,
       {{0, 0, kRed}, {9, 0, kRed}, {11, 0, kBlue}, {19, 0, kBlue}, {0, 19, kGreen},
        {19, 19, kYellow}}},
      // Smaller: drawn at (34, 14), silver around it.
      {"centred, smaller than the area", kViewCentre, 100, 60,
       {{30, 30, kSilver}, {36, 16, kRed}, {62, 44, kYellow}, {70, 30, kSilver}, {50, 5, kSilver}}},
      {"stretched", kViewStretch, 128, 64,
       {{10, 10, kRed}, {118, 10, kBlue}, {10, 54, kGreen}, {118, 54, kYellow}, {60, 28, kRed},
        {68, 36, kYellow}}},
      {"unknown view type: nothing drawn", 3, 40, 40, {{0, 0, kSilver}, {20, 20, kSilver}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmapCanvas target;
    ASSERT_TRUE(target.SetSize(c.width, c.height, kSilver));
    EXPECT_TRUE(LoadPicture(file, c.viewType, target, c.width, c.height));
    ExpectSamples(target, c.samples);
  }
}

TEST_F(PictureFiles, MissingOrDamagedFilesLeaveTheTargetAsItWas) {
  const Bytes good = Quadrants(32, 32);
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"missing", folder_ + "\\missing.jpg"},
      {"empty", Write("empty.jpg", Bytes())},
      {"cut in half", Write("half.jpg", Bytes(good.begin(), good.begin() + good.size() / 2))},
      {"a bitmap", Write("picture.jpg", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0})},
      {"a folder", folder_},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmapCanvas target;
    ASSERT_TRUE(target.SetSize(40, 40, kSilver));
    EXPECT_FALSE(LoadPicture(c.path, kViewStretch, target, 40, 40));
    ExpectSamples(target, {{0, 0, kSilver}, {20, 20, kSilver}, {39, 39, kSilver}});
  }
}

TEST(Pictures, DecodedPicturesTakeTheirOwnSize) {
  const Bytes jpeg = Quadrants(48, 16);
  TBitmapCanvas picture;
  ASSERT_TRUE(picture.SetSize(5, 5, kSilver));
  ASSERT_TRUE(DecodePicture(jpeg.data(), jpeg.size(), picture));
  EXPECT_EQ(picture.Width(), 48);
  EXPECT_EQ(picture.Height(), 16);
  ExpectSamples(picture, {{2, 2, kRed}, {46, 2, kBlue}, {2, 14, kGreen}, {46, 14, kYellow}});
  // A failure leaves the picture it had.
  EXPECT_FALSE(DecodePicture(jpeg.data(), jpeg.size() - 40, picture));
  EXPECT_EQ(picture.Width(), 48);
}

TEST(Pictures, SetupCarriesItsSidePictureAsRawDataNamedVI) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string dir = self;
  dir.erase(dir.find_last_of('\\'));
  const std::string setup = dir + "\\setup.exe";
  HMODULE module = LoadLibraryExA(setup.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr) << setup;
  TBitmapCanvas side;
  EXPECT_TRUE(LoadPictureResource(module, "VI", side));
  EXPECT_EQ(side.Width(), 120);
  EXPECT_EQ(side.Height(), 260);
  TBitmapCanvas none;
  EXPECT_FALSE(LoadPictureResource(module, "NOPICTURE", none));
  EXPECT_FALSE(none.Valid());
  FreeLibrary(module);
}

}  // namespace
