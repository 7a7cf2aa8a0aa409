/*
 * Pure arithmetic for the window's painting: half-to-even rounding, row colours for the linear and
 * cosine background blends, where tiled or centred pictures go, and gauge percentages. The
 * functions share no state. RoundHalfEven feeds both the channel blend and the gauge.
 */
#include "setup/ui/Painting.h"

#include <cmath>

double RoundHalfEven(double x) {
  const double below = std::floor(x);
  const double rest = x - below;
  if (rest > 0.5) return below + 1;
  if (rest < 0.5) return below;
  // An exact half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4. For -2.5, floor is -3
  // and fmod(-3, 2) is -1, so the result is -2.
  return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

namespace {

uint8_t Blend(double t, uint8_t first, uint8_t second) {
  const double v = RoundHalfEven(t * first + (1 - t) * second);
  // Clamped before the cast, since a y outside 0 .. height - 1 can push t outside 0 .. 1.
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

TRgb BlendRowColour(uint8_t groundType, TRgb first, TRgb second, int y, int height) {
  if (height <= 0 || (groundType != kGroundLinear && groundType != kGroundCosine)) return first;
  double t;
  if (groundType == kGroundLinear) {
    // For height 100 and y 25, t is 0.75, so a channel of 200 blended over 0 gives 150.
    t = 1 - static_cast<double>(y) / height;
  } else {
    const double degrees = y * 90.0 / height;
    t = std::cos(degrees * (3.14159265358979323846 / 180.0));
  }
  return TRgb{Blend(t, first.R, second.R), Blend(t, first.G, second.G), Blend(t, first.B, second.B)};
}

std::vector<TPoint> PicturePlacements(uint8_t viewType, int areaWidth, int areaHeight, int width,
                                      int height) {
  std::vector<TPoint> at;
  if (width <= 0 || height <= 0) return at;
  if (viewType == kViewTile) {
    if (areaWidth < 0 || areaHeight < 0) return at;
    // Both bounds are inclusive. For an area 100 wide and a picture 30 wide, tiles go at 0, 30, 60
    // and 90, and the last one is cut.
    for (int c = 0; c <= areaWidth / width; ++c)
      for (int r = 0; r <= areaHeight / height; ++r) at.push_back(TPoint{c * width, r * height});
  } else if (viewType == kViewCentre) {
    at.push_back(TPoint{(areaWidth - width) / 2, (areaHeight - height) / 2});
  }
  return at;
}

int GaugePercent(int64_t done, int64_t size) {
  if (size == 0) return 100;
  const double percent = RoundHalfEven(static_cast<double>(done) / static_cast<double>(size) * 100);
  return percent < 0 ? 0 : percent > 100 ? 100 : static_cast<int>(percent);
}
