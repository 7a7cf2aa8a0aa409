// QueryDriveGeometry: the drive measurement behind SizeOnDisk on Windows. Kept apart from
// the progress hook so that it can be used (and tested) without the main window.
#include <windows.h>

#include "setup/package/PackagePlatform.h"

bool QueryDriveGeometry(const std::string& root, uint32_t& sectorsPerCluster,
                        uint32_t& bytesPerSector) {
  DWORD spc = 0, bps = 0, freeClusters = 0, totalClusters = 0;
  if (!GetDiskFreeSpaceA(root.c_str(), &spc, &bps, &freeClusters, &totalClusters)) return false;
  sectorsPerCluster = spc;
  bytesPerSector = bps;
  return true;
}
