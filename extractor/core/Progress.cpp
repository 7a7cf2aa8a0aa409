#include "extractor/core/Progress.h"

namespace sfx {

int ProgressPercent(uint64_t done, uint64_t total) {
  if (total == 0) return 0;
  if (done >= total) return 100;
  // done < total, so done * 1000 overflows only for totals beyond 2^54 bytes; such totals
  // lose nothing visible when both are scaled down first.
  while (done > UINT64_MAX / 1000) {
    done >>= 1;
    total >>= 1;
  }
  return static_cast<int>((done * 1000 / total + 5) / 10);
}

int ProgressFill(int width, int frame, uint64_t done, uint64_t total) {
  int inner = width - 2 * frame;
  if (inner <= 0 || total == 0) return 0;
  if (done >= total) return inner;
  while (done > UINT64_MAX / static_cast<uint64_t>(inner)) {
    done >>= 1;
    total >>= 1;
  }
  return static_cast<int>(done * static_cast<uint64_t>(inner) / total);
}

bool PaintThrottle::PaintNow(uint64_t done, uint64_t total, uint32_t now) const {
  if (done == total) return true;
  if (total != 0) {
    uint64_t moved = done > done_at_paint ? done - done_at_paint : 0;
    uint64_t whole = total;
    while (moved > UINT64_MAX / 100) {
      moved >>= 1;
      whole >>= 1;
    }
    if (whole == 0 || moved * 100 / whole > 10) return true;
  }
  return static_cast<uint32_t>(now - paint_time) > kPaintInterval;
}

}  // namespace sfx
