// The drive measurement behind the sizes on disk on Windows (TDriveGeometry, Package.h).
#pragma once

#include <cstdint>
#include <string>

// The classic free-space query (GetDiskFreeSpaceA) on a drive root such as "C:\": sectors
// per cluster and bytes per sector; false when the query fails.
bool QueryDriveGeometry(const std::string& root, uint32_t& sectorsPerCluster,
                        uint32_t& bytesPerSector);
