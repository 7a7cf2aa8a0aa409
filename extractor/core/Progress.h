// The arithmetic of the progress bar: the percentage it shows, the width of its filled part
// and whether a progress step repaints it at once. Portable; the bar itself is in
// MainDialog_win.cpp.
#pragma once

#include <cstdint>

namespace sfx {

// The percentage of `done` out of `total`, rounded to the nearest whole number; 0 for an
// empty total, at most 100 (an entry that produced more than it declared never shows more).
int ProgressPercent(uint64_t done, uint64_t total);

// The width in pixels of the filled part of a bar whose frames take `frame` pixels on each
// side: (width - 2 * frame) * done / total, clamped to the inner width.
int ProgressFill(int width, int frame, uint64_t done, uint64_t total);

// Frequent small steps cost almost nothing: the bar repaints at once when the work is
// complete, when it moved by more than a tenth since the last paint, or when that paint is
// more than 100 ms old; otherwise a short timer paints it later.
struct PaintThrottle {
  uint64_t done_at_paint = 0;
  uint32_t paint_time = 0;   // tick count (ms) of the last paint; wraps around

  bool PaintNow(uint64_t done, uint64_t total, uint32_t now) const;
  void Painted(uint64_t done, uint32_t now) {
    done_at_paint = done;
    paint_time = now;
  }
};

constexpr uint32_t kPaintInterval = 100;  // ms

}  // namespace sfx
