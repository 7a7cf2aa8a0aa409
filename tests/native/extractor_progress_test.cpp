// The progress bar's arithmetic (percentage, filled width, when a step repaints) and the
// space an archive needs on the destination disk, with its progress total.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "extractor/core/Progress.h"
#include "extractor/core/SpaceNeed.h"

namespace sfx {
namespace {

// One expected percentage for `done` bytes out of `total`.
struct PercentCase {
  uint64_t done, total;
  int want;
};

TEST(ProgressPercent, RoundsToTheNearestWholeNumber) {
  // The huge cases pin down arithmetic that must not multiply `done` by 100 in 64 bits: UINT64_MAX
  // / 2 of UINT64_MAX is just under one half yet rounds to 50, and (2^62 + 1) of 2^63 is just over
  // one half.
  const PercentCase cases[] = {
      {0, 1, 0},                  // before the first byte
      {0, 0, 0},                  // nothing to do yet
      {1, 1, 100},                // the end
      {1, 3, 33},                 // 33.3
      {2, 3, 67},                 // 66.7 rounds up
      {1, 200, 1},                // 0.5 rounds up
      {1, 201, 0},                // 0.497 rounds down
      {199, 200, 100},            // 99.5 rounds up
      {397, 400, 99},             // 99.25
      {5, 4, 100},                // more than declared never shows more than 100
      {UINT64_MAX / 2, UINT64_MAX, 50},       // no overflow on huge totals
      {UINT64_MAX / 3, UINT64_MAX - 1, 33},
      {(1ull << 62) + 1, 1ull << 63, 50},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ProgressPercent(c.done, c.total), c.want) << c.done << " of " << c.total;
}

struct FillCase {
  int width, frame;
  uint64_t done, total;
  int want;
};

// The inner width is `width` less `frame` at each end, so 104 with a frame of 2 leaves 100 cells.
// A width of 4 leaves 0 and a width of 3 leaves a negative width, both filling nothing. The fill
// is rounded down: at width 1000 the inner 996 cells, filled just under half, give 497, not 498.
TEST(ProgressFill, FillsTheInnerWidthInProportion) {
  const FillCase cases[] = {
      {104, 2, 0, 10, 0},
      {104, 2, 5, 10, 50},
      {104, 2, 10, 10, 100},
      {104, 2, 11, 10, 100},      // clamped to the inner width
      {104, 2, 1, 3, 33},         // rounded down
      {4, 2, 1, 2, 0},            // no inner width at all
      {3, 2, 1, 2, 0},
      {104, 2, 1, 0, 0},          // empty total
      {1000, 2, UINT64_MAX / 2, UINT64_MAX, 497},  // just under a half
  };
  for (const auto& c : cases)
    EXPECT_EQ(ProgressFill(c.width, c.frame, c.done, c.total), c.want)
        << c.width << " " << c.done << "/" << c.total;
}

// The first two values are the state of the last paint; the next three are the step being asked
// about.
struct ThrottleCase {
  const char* what;
  uint64_t done_at_paint;
  uint32_t paint_time;
  uint64_t done, total;
  uint32_t now;
  bool want;
};

// The cases show three reasons to repaint: more than 100 ms since the last paint, a step over 10
// whole percent, or reaching the total. Elapsed time is taken modulo 2^32: from 0xFFFFFFF0 to 0x20
// is 48 ms, so no paint, while to 0x100 it is 272 ms, so a paint.
TEST(PaintThrottle, PaintsOnlyWhenTheStepIsWorthIt) {
  const ThrottleCase cases[] = {
      {"small step soon after a paint", 0, 1000, 5, 100, 1050, false},
      {"small step exactly 100 ms later", 0, 1000, 5, 100, 1100, false},
      {"small step 101 ms later", 0, 1000, 5, 100, 1101, true},
      {"step of exactly a tenth", 0, 1000, 10, 100, 1001, false},
      {"step of 11 %", 0, 1000, 11, 100, 1001, true},
      {"step of just over a tenth, rounded down to 10 %", 0, 1000, 109, 1000, 1001, false},
      {"step of 11 % from a later start", 40, 1000, 51, 100, 1001, true},
      {"reaching the total", 99, 1000, 100, 100, 1001, true},
      {"the tick count wrapped around", 0, 0xFFFFFFF0u, 5, 100, 0x20, false},
      {"the tick count wrapped around long ago", 0, 0xFFFFFFF0u, 5, 100, 0x100, true},
      {"huge totals do not overflow", 0, 1000, UINT64_MAX / 2, UINT64_MAX, 1001, true},
      {"huge totals, small step", 0, 1000, UINT64_MAX / 20, UINT64_MAX, 1001, false},
  };
  for (const auto& c : cases) {
    // A fresh throttle for each case, given its last paint, so no state carries over from earlier
    // cases.
    PaintThrottle t;
    t.Painted(c.done_at_paint, c.paint_time);
    EXPECT_EQ(t.PaintNow(c.done, c.total, c.now), c.want) << c.what;
  }
}

TEST(PaintThrottle, RemembersThePaint) {
  PaintThrottle t;
  t.Painted(50, 2000);
  // A 5 % step 10 ms after the paint at 50 is not worth painting, while 61 is 11 % past it and is.
  EXPECT_FALSE(t.PaintNow(55, 100, 2010));
  EXPECT_TRUE(t.PaintNow(61, 100, 2010));
  // After the repaint at 61, the step to 65 is measured from 61, so it is only 4 %.
  t.Painted(61, 2010);
  EXPECT_FALSE(t.PaintNow(65, 100, 2020));
}

// A central directory of entries with the given uncompressed sizes (names "f0", "f1", ...).
std::vector<uint8_t> Directory(const std::vector<uint32_t>& sizes) {
  std::vector<uint8_t> cd;
  // Writes `v` little-endian, low byte first, in `bytes` bytes.
  auto put = [&cd](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) cd.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  for (size_t i = 0; i < sizes.size(); ++i) {
    std::string name = "f" + std::to_string(i);
    // Each entry is a 46-byte fixed record followed by its name. The two-character names "f0" and
    // "f1" make each entry 48 bytes.
    put(0x02014B50, 4);
    put(20, 2);                                   // made by
    put(20, 2);                                   // needed
    put(0, 2);                                    // flags
    put(0, 2);                                    // method
    put(0, 4);                                    // time, date
    put(0, 4);                                    // crc
    put(sizes[i], 4);                             // compressed
    put(sizes[i], 4);                             // uncompressed
    put(static_cast<uint32_t>(name.size()), 2);
    put(0, 2);                                    // extra
    put(0, 2);                                    // comment
    put(0, 2);                                    // disk
    put(0, 2);                                    // internal attributes
    put(0x20, 4);                                 // external attributes
    put(0, 4);                                    // local header offset
    cd.insert(cd.end(), name.begin(), name.end());
  }
  return cd;
}

// `required` is the disk space needed and `total` is the progress total.
struct NeedCase {
  const char* what;
  std::vector<uint32_t> sizes;
  uint64_t cluster;
  uint64_t required, total;
};

TEST(MeasureArchive, RoundsEveryEntryToWholeClusters) {
  // The progress total is the sum of each size plus one, so three empty files give 3. `required`
  // rounds each size up to whole clusters, and a cluster size of 0 counts plain bytes. Two entries
  // of 0xFFFFFFFF bytes each round to 2^32 at 65536 per cluster.
  const NeedCase cases[] = {
      {"no entries", {}, 4096, 0, 0},
      {"empty files need nothing", {0, 0, 0}, 4096, 0, 3},
      {"one byte takes a cluster", {1}, 4096, 4096, 2},
      {"exactly one cluster", {4096}, 4096, 4096, 4097},
      {"one byte over", {4097}, 4096, 8192, 4098},
      {"each entry rounded on its own", {1, 1, 1}, 512, 1536, 6},
      {"no cluster size counts bytes", {10, 20}, 0, 30, 32},
      {"largest entries add up beyond 32 bits", {0xFFFFFFFFu, 0xFFFFFFFFu}, 65536,
       2 * 0x100000000ull, 2 * 0x100000000ull},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> cd = Directory(c.sizes);
    SpaceNeed need;
    // A refused directory stops the test here, since the sizes after it would mean nothing.
    ASSERT_TRUE(MeasureArchive(cd.data(), static_cast<uint32_t>(cd.size()),
                               static_cast<uint32_t>(c.sizes.size()), c.cluster, &need))
        << c.what;
    EXPECT_EQ(need.required, c.required) << c.what;
    EXPECT_EQ(need.progress_total, c.total) << c.what;
  }
}

TEST(MeasureArchive, RefusesADamagedDirectory) {
  std::vector<uint8_t> cd = Directory({100, 200});
  struct Damage {
    const char* what;
    size_t cut;         // bytes kept
    size_t byte;        // byte changed (beyond the end: none)
    uint32_t entries;
  };
  // Byte 48 is the first signature byte of the second entry. Cutting 10 bytes leaves that entry 38
  // of its 48 bytes.
  const Damage cases[] = {
      {"more entries counted than present", cd.size(), cd.size(), 3},
      {"directory cut in the second entry", cd.size() - 10, cd.size(), 2},
      {"bad signature of the second entry", cd.size(), 48, 2},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bad(cd.begin(), cd.begin() + static_cast<long>(c.cut));
    // Flipping every bit of the chosen byte. When the index is past the kept bytes, as with
    // `cd.size()`, nothing is changed.
    if (c.byte < bad.size()) bad[c.byte] ^= 0xFF;
    SpaceNeed need;
    EXPECT_FALSE(MeasureArchive(bad.data(), static_cast<uint32_t>(bad.size()), c.entries, 4096,
                                &need))
        << c.what;
  }
}

}  // namespace
}  // namespace sfx
