// QueryDriveGeometry (see PackageDrive_win.h).
#include "setup/package/PackageDrive_win.h"

#include <windows.h>

bool QueryDriveGeometry(const std::string& root, uint32_t& sectorsPerCluster,
                        uint32_t& bytesPerSector) {
  DWORD spc = 0, bps = 0, freeClusters = 0, totalClusters = 0;
  // The call fills four counts; only sectors per cluster and bytes per sector are passed back, and
  // on failure neither output is changed.
  if (!GetDiskFreeSpaceA(root.c_str(), &spc, &bps, &freeClusters, &totalClusters)) return false;
  sectorsPerCluster = spc;
  bytesPerSector = bps;
  return true;
}
