// The main window's painting arithmetic: rounding, the background's colour blends, where a
// picture goes for each way of showing it, what the progress gauges show and how often the
// progress panel is repainted.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "setup/ui/Painting.h"

namespace {

TEST(Painting, RoundsHalvesToTheEvenNeighbour) {
  struct Case {
    double x, rounded;
  } cases[] = {
      {0.0, 0},   {0.5, 0},    {1.5, 2},     {2.5, 2},     {3.5, 4},   {127.5, 128},
      {128.5, 128}, {2.4999, 2}, {2.5001, 3}, {-0.5, -0},   {-1.5, -2}, {254.5, 254},
      {255.0, 255}, {7.0, 7},   {0.49, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(RoundHalfEven(c.x), c.rounded);
  }
}

TEST(Painting, LinearBlendStartsWithTheFirstColourAndRoundsItsMidpointHalfToEven) {
  const TRgb first{1, 3, 200}, second{0, 0, 5};
  struct Case {
    int y, height;
    TRgb colour;
  } cases[] = {
      {0, 600, {1, 3, 200}},
      {300, 600, {0, 2, 102}},   // 0.5, 1.5 and 102.5: halves to even
      {599, 600, {0, 0, 5}},     // t = 1/600
      {150, 600, {1, 2, 151}},   // t = 3/4: 0.75, 2.25, 151.25
      {1, 2, {0, 2, 102}},
      {0, 1, {1, 3, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.y) + " of " + std::to_string(c.height));
    EXPECT_EQ(BlendRowColour(kGroundLinear, first, second, c.y, c.height), c.colour);
  }
}

TEST(Painting, CosineBlendHoldsTheFirstColourLonger) {
  const TRgb white{255, 255, 255}, black{0, 0, 0};
  const int height = 600;
  EXPECT_EQ(BlendRowColour(kGroundCosine, white, black, 0, height), white);
  // cos 45 degrees = 0.7071: 180.3
  EXPECT_EQ(BlendRowColour(kGroundCosine, white, black, 300, height), (TRgb{180, 180, 180}));
  // cos 60 degrees = 0.5 exactly? Not in floating point: 127.5 +- a little, so only near it.
  const TRgb third = BlendRowColour(kGroundCosine, white, black, 400, height);
  EXPECT_NEAR(third.R, 127.5, 0.51);
  EXPECT_EQ(BlendRowColour(kGroundCosine, white, black, 599, height), (TRgb{1, 1, 1}));
  for (int y = 0; y < height; ++y) {
    const TRgb cosine = BlendRowColour(kGroundCosine, white, black, y, height);
    const TRgb linear = BlendRowColour(kGroundLinear, white, black, y, height);
    ASSERT_GE(cosine.R, linear.R) << "row " << y;
    if (y > 0) {
      ASSERT_LE(cosine.R, BlendRowColour(kGroundCosine, white, black, y - 1, height).R);
    }
  }
}

TEST(Painting, EveryOtherGroundTypeGivesTheFirstColour) {
  const TRgb first{10, 20, 30}, second{200, 100, 50};
  for (uint8_t type : {0, 1, 3, 8, 255}) {
    SCOPED_TRACE(int(type));
    EXPECT_EQ(BlendRowColour(type, first, second, 300, 600), first);
  }
  EXPECT_EQ(BlendRowColour(kGroundLinear, first, second, 0, 0), first);  // no rows at all
}

TEST(Painting, TilesCoverTheAreaColumnByColumnWithTheLastOnesCut) {
  const std::vector<TPoint> at = PicturePlacements(kViewTile, 1024, 768, 100, 100);
  ASSERT_EQ(at.size(), 11u * 8u);
  EXPECT_EQ(at[0], (TPoint{0, 0}));
  EXPECT_EQ(at[1], (TPoint{0, 100}));  // columns outer, rows inner
  EXPECT_EQ(at[8], (TPoint{100, 0}));
  EXPECT_EQ(at.back(), (TPoint{1000, 700}));
  // An exact fit still takes one column and one row beyond the edge (both bounds inclusive).
  const std::vector<TPoint> exact = PicturePlacements(kViewTile, 200, 100, 100, 100);
  EXPECT_EQ(exact, (std::vector<TPoint>{{0, 0}, {0, 100}, {100, 0}, {100, 100}, {200, 0}, {200, 100}}));
  // A picture larger than the area: one tile.
  EXPECT_EQ(PicturePlacements(kViewTile, 50, 40, 100, 100), (std::vector<TPoint>{{0, 0}}));
}

TEST(Painting, CentredPicturesGoToTheHalfOfTheDifferenceRoundedTowardsZero) {
  struct Case {
    int areaWidth, areaHeight, width, height;
    TPoint at;
  } cases[] = {
      {1024, 768, 100, 100, {462, 334}},
      {1025, 769, 100, 100, {462, 334}},
      {800, 600, 1000, 700, {-100, -50}},   // larger than the area: cut on every side
      {800, 600, 803, 605, {-1, -2}},       // -1.5 and -2.5 towards zero
      {100, 100, 100, 100, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(PicturePlacements(kViewCentre, c.areaWidth, c.areaHeight, c.width, c.height),
              (std::vector<TPoint>{c.at}));
  }
}

TEST(Painting, StretchUnknownViewTypesAndEmptyPicturesPlaceNoCorner) {
  EXPECT_TRUE(PicturePlacements(kViewStretch, 800, 600, 100, 100).empty());
  EXPECT_TRUE(PicturePlacements(0, 800, 600, 100, 100).empty());
  EXPECT_TRUE(PicturePlacements(3, 800, 600, 100, 100).empty());
  EXPECT_TRUE(PicturePlacements(kViewTile, 800, 600, 0, 100).empty());
  EXPECT_TRUE(PicturePlacements(kViewCentre, 800, 600, 100, 0).empty());
}

TEST(Painting, GaugesShowRoundedPercentsWithinTheScale) {
  struct Case {
    int64_t done, size;
    int percent;
  } cases[] = {
      {0, 0, 100},       // an empty file (or copy) is complete
      {5, 0, 100},
      {0, 100, 0},
      {50, 100, 50},
      {1, 200, 0},       // 0.5
      {3, 200, 2},       // 1.5
      {5, 200, 2},       // 2.5
      {199, 200, 100},   // 99.5
      {100, 100, 100},
      {150, 100, 100},   // never beyond the scale
      {-5, 100, 0},
      {2147483647, 2147483647, 100},
      {1073741823, 2147483647, 50},
      {32768, 70000, 47},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.done) + " of " + std::to_string(c.size));
    EXPECT_EQ(GaugePercent(c.done, c.size), c.percent);
  }
}

TEST(Painting, ProgressPanelIsRepaintedAtMostOncePerInterval) {
  struct Step {
    uint32_t now;
    bool due;
  };
  struct Case {
    const char* what;
    uint32_t shownAt;  // when the panel was last shown
    std::vector<Step> steps;
  } cases[] = {
      {"within the interval", 1000, {{1000, false}, {1049, false}, {1050, true}, {5000, true}}},
      {"the tick count wraps", 0xFFFFFFF0u, {{0xFFFFFFFFu, false}, {0x21u, false}, {0x22u, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRepaintPacer pacer(50);
    EXPECT_TRUE(pacer.Due(c.shownAt));  // the first report is shown at once
    pacer.Shown(c.shownAt);
    for (const Step& s : c.steps) EXPECT_EQ(pacer.Due(s.now), s.due) << s.now;
    pacer.Restart();  // a panel shown again shows its next report at once
    EXPECT_TRUE(pacer.Due(c.shownAt));
  }
}

}  // namespace
