// The package reader's operations, one call each: the header, the section directory, the
// file table, stored names, the extraction of one file and sizes on disk.
//
// Every operation opens the package read-only, reads what it needs and closes it again;
// no handle is kept between calls. Paths are 8-bit Windows-1250 texts.
//
// Errors: reads past what the file holds, damaged data and files that cannot be written
// throw TSetupError with a message that names the package or the file (PackageFile.h,
// PackageSink.h); ReadPackageHead never throws and reports an unreadable header through
// ReadFailed. Damage includes a stored name that is not a plain file name: such a name is
// never joined to a folder, so nothing is ever written outside the given folder. Asking
// for a section the directory does not hold, a file index outside the file table, or a
// file whose table size is negative, is damage as well.
#pragma once

#include <cstdint>
#include <string>

#include "setup/package/PackageExtract.h"
#include "setup/package/PackageFormat.h"

// Drive geometry for the sizes on disk: fills sectors per cluster and bytes per sector of
// the drive whose root is given ("C:\"); false when the query fails. The Windows side has
// the real query (PackageDrive_win.h); tests bring their own.
using TDriveGeometry = bool (*)(const std::string& root, uint32_t& sectorsPerCluster,
                                uint32_t& bytesPerSector);

int64_t PackageFileLength(const std::string& path);
void ReadPackageHead(const std::string& path, TPackageHead& head);
// Section s's directory entry and the sum of its files' sizes.
TPackageSection ReadSectionEntry(const std::string& path, uint8_t section);
uint16_t SectionFileCount(const std::string& path, uint8_t section);
int32_t SectionSize(const std::string& path, uint8_t section);
// The section's files, each rounded to clusters of the drive of folder (see SizeOnDisk).
int32_t SectionDiskSize(const std::string& path, uint8_t section, const std::string& folder,
                        TDriveGeometry geometry);
int32_t FileDataOffset(const std::string& path, int32_t file);
int32_t PackedFileSize(const std::string& path, int32_t file);
// The stored name of file f, or folder + separator + name when folder is not empty. A file
// whose record offset is 55 or less has no record: the result is empty text (as
// ExtractPackedFile writes nothing for it).
std::string PackedFileName(const std::string& path, const std::string& folder, int32_t file);
// Writes file f into folder (no trailing backslash) with the C library's files; returns
// the written path, or empty text when nothing was written (a file-table offset of 55 or
// less). progress, when given, is updated as PackageExtract.h says.
std::string ExtractPackedFile(const std::string& path, const std::string& folder, int32_t file,
                              TCopyProgress* progress = nullptr);
// size rounded up to whole clusters of the drive of path ("C:..."); the size unchanged
// when the drive cannot be measured (no drive letter, no geometry, a failed query, or a
// drive that reports 0 bytes per sector or 0 sectors per cluster). Never more than
// INT32_MAX.
int32_t SizeOnDisk(int32_t size, const std::string& path, TDriveGeometry geometry);
