// The free-space check before every extraction: the archive's needs (every entry in whole
// clusters) against the free space of the destination's drive. It also sets the progress
// total.
#pragma once

#include <windows.h>

#include <cstdint>

namespace sfx {

struct Run;

struct DiskSpace {
  uint64_t cluster = 0;        // bytes per cluster
  uint64_t free = 0;           // bytes the program may use
};

// The free space of the drive whose root is `root` ("C:\", "\\server\share\"). False with
// *error set when the system cannot tell.
bool QueryDiskSpace(const Run& run, const char* root, DiskSpace* space, DWORD* error);

enum class SpaceVerdict { kGo, kBack, kEnd };

// Measures run.central against the destination's drive and asks when it looks too small:
// kGo (enough, or the user goes on), kBack (No with the main dialog: back to it), kEnd
// (reported or refused; the archive is released when the user refused).
SpaceVerdict CheckFreeSpace(Run& run);

}  // namespace sfx
