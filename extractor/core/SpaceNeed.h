// What an archive needs on the destination disk: every entry's size rounded up to whole
// clusters, and the progress total (every entry's size plus one, so that empty entries and
// folders move the bar too). Portable.
#pragma once

#include <cstdint>

namespace sfx {

struct SpaceNeed {
  uint64_t required = 0;        // bytes in whole clusters
  uint64_t progress_total = 0;
};

// Walks `entries` central directory entries in [cd, cd + size). False (the data error) when
// the directory is damaged. A cluster size of 0 counts bytes without rounding.
bool MeasureArchive(const uint8_t* cd, uint32_t size, uint32_t entries, uint64_t cluster,
                    SpaceNeed* need);

}  // namespace sfx
