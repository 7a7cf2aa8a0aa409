// The arithmetic of the main window's painting: the background's colour blends, where a
// picture is drawn for each way of showing it, what the progress gauges show and how often
// the progress panel is repainted during the copy. Portable,
// so every rule is tested natively; the Windows side (Picture_win.h, setup/app) only draws.
#pragma once

#include <cstdint>
#include <vector>

struct TRgb {
  uint8_t R = 0, G = 0, B = 0;
};
inline bool operator==(TRgb a, TRgb b) { return a.R == b.R && a.G == b.G && a.B == b.B; }

// x rounded to the nearest integer, halves to the even neighbour (2.5 gives 2, 3.5 gives 4).
double RoundHalfEven(double x);

// How the background is painted (the script's GroundType).
enum : uint8_t {
  kGroundColour = 1,    // the first colour
  kGroundLinear = 2,    // a vertical blend from the first colour to the second
  kGroundCosine = 4,    // the same, the first colour holding longer
  kGroundPicture = 8,   // the script's picture
};

// The colour of pixel row y (0 .. height - 1) of a blend of height rows: t is 1 - y / height
// for the linear blend and cos(y * 90 / height degrees) for the cosine one; each channel is
// t * first + (1 - t) * second, rounded half to even. Row 0 is the first colour. Any other
// ground type gives the first colour.
TRgb BlendRowColour(uint8_t groundType, TRgb first, TRgb second, int y, int height);

// How a picture is placed on the background (the script's ViewType).
enum : uint8_t {
  kViewTile = 1,
  kViewCentre = 2,
  kViewStretch = 4,
};

struct TPoint {
  int X = 0;
  int Y = 0;
};
inline bool operator==(TPoint a, TPoint b) { return a.X == b.X && a.Y == b.Y; }

// Top-left corners at which a width x height picture is drawn unstretched on an area of
// areaWidth x areaHeight: tiles, column by column (columns 0 .. areaWidth div width and rows
// 0 .. areaHeight div height, both inclusive, so the last ones are cut at the edges); a
// centred picture once, at the integer half of the difference rounded towards zero (negative
// when the picture is the larger). Stretching and unknown view types give no corner; a
// picture without pixels gives none either.
std::vector<TPoint> PicturePlacements(uint8_t viewType, int areaWidth, int areaHeight, int width,
                                      int height);

// What a progress gauge shows for done of size bytes, in percent, rounded half to even and
// kept within 0 .. 100. A size of 0 shows 100: nothing is left to do, so a finished empty
// file (and a copy of empty files only) shows as complete rather than as not started.
int GaugePercent(int64_t done, int64_t size);

// How often the progress panel is brought up to date while the copy reports. The copy reports
// after every block of every file, many thousands of times a second for small files, and
// showing each report would cost more than the copy itself; the panel shows the newest state
// when at least interval milliseconds have passed since it last did. The moments someone
// looks at it (a question, an error, the end of the copy) are the caller's to show at once.
// Times are a millisecond counter that wraps around (the system's tick count).
class TRepaintPacer {
 public:
  explicit TRepaintPacer(uint32_t interval) : interval_(interval) {}
  // True when the panel is to be brought up to date at now: always before the first time,
  // and again once interval milliseconds have passed since Shown.
  bool Due(uint32_t now) const { return !shown_ || now - shownAt_ >= interval_; }
  // The panel was brought up to date at now.
  void Shown(uint32_t now) {
    shown_ = true;
    shownAt_ = now;
  }
  // The next report is shown at once (a newly shown panel).
  void Restart() { shown_ = false; }

 private:
  uint32_t interval_;
  uint32_t shownAt_ = 0;
  bool shown_ = false;
};
