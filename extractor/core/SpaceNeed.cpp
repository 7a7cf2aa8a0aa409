/*
 * Sums an archive's disk and progress needs in one walk of its central directory, returning false
 * at the first entry that does not read.
 */
#include "extractor/core/SpaceNeed.h"

#include "extractor/core/ZipDir.h"

namespace sfx {

bool MeasureArchive(const uint8_t* cd, uint32_t size, uint32_t entries, uint64_t cluster,
                    SpaceNeed* need) {
  *need = SpaceNeed();
  CentralDirectoryWalk walk(cd, size);
  for (uint32_t i = 0; i < entries; ++i) {
    CdEntry e;
    if (!walk.Read(&e)) return false;
    walk.Advance(e);
    uint64_t bytes = e.uncompressed;
    need->progress_total += bytes + 1;
    // With 4096-byte clusters a 5000-byte entry counts 8192; an empty entry counts nothing.
    if (cluster > 1) bytes = (bytes + cluster - 1) / cluster * cluster;
    need->required += bytes;
  }
  return true;
}

}  // namespace sfx
