// The package reader's Windows hooks (implemented in *_win.cpp files; no windows.h here).
#pragma once

#include <cstdint>
#include <string>

// Installs the real drive query into DriveGeometry and, into ProgressNotify, a function
// that sends WM_PROGRESS synchronously to MainWindowHandle. Called once at start-up.
void InstallPackagePlatform();

// The classic free-space query (GetDiskFreeSpaceA) on a drive root such as "C:\": sectors
// per cluster and bytes per sector; false when the query fails.
bool QueryDriveGeometry(const std::string& root, uint32_t& sectorsPerCluster,
                        uint32_t& bytesPerSector);
