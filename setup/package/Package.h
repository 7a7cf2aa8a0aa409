// The package reader: the header, the section directory, the file table and the
// extraction of one file, block by block, with progress reported to the main window.
//
// Every operation opens the package read-only, reads what it needs and closes it again;
// no handle is kept between calls. Paths are 8-bit Windows-1250 texts.
//
// Errors: reads and writes past what the file holds, and damaged data, throw
// PackageError (the platform's input/output error) with a message that names the package;
// ReadPackageHead never throws and reports an unreadable header through ReadFailed.
// Damage includes a stored name that is not a plain file name (IsPlainStoredName): such a
// name is never joined to a folder, so nothing is ever written outside the given folder.
// Asking for a section the directory does not hold, a file index outside the file table,
// or a file whose table size is negative, is damage as well. Text fields of the header
// end at their first zero byte.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "setup/script/Items.h"

constexpr int kPackageHeadSize = 55;
constexpr int kBlockSize = 32768;          // decoded bytes of every block but a file's last
constexpr int kBlockBufferSize = 32784;    // 32768 + 16: the largest block length M

// The separator between a folder and a stored name: a backslash on Windows; the portable
// build of the authoring tool writes into POSIX folders.
#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

struct TPackageHead {
  std::string Identifier;     // bytes 0..2, "PAK" when intact
  uint8_t Version[3] = {};    // bytes 3..5
  std::string ShortText;      // bytes 6..8, not interpreted
  std::string LongText;       // bytes 9..18, not interpreted
  uint8_t StoredSum = 0;      // byte 19
  uint8_t ComputedSum = 0;    // sum of every other header byte, modulo 256
  uint8_t SectionCount = 0;   // byte 54
  bool ReadFailed = true;     // true while the header could not be read
};

// Progress shared with the main window (sent as WM_PROGRESS).
struct TDeCompress {
  std::string FileName;  // full path of the file being written
  int32_t FileDone = 0;
  int32_t FileSize = 0;
  int32_t TotalDone = 0;
  int32_t TotalSize = 0;
};
extern TDeCompress CopyProgress;

// Called after every change of CopyProgress; the Windows side sends WM_PROGRESS to the
// main window synchronously. Null: nobody is told.
extern void (*ProgressNotify)();

class PackageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Drive geometry for SizeOnDisk: fills sectors per cluster and bytes per sector of the
// drive whose root is given ("C:\"); false when the query fails. The Windows side
// installs the real query; tests install their own.
extern bool (*DriveGeometry)(const std::string& root, uint32_t& sectorsPerCluster,
                             uint32_t& bytesPerSector);

int64_t PackageFileLength(const std::string& path);
void ReadPackageHead(const std::string& path, TPackageHead& head);
bool ReadSectionEntry(const std::string& path, uint8_t section, TSectionItem& item);
uint16_t SectionFileCount(const std::string& path, uint8_t section);
int32_t SectionSize(const std::string& path, uint8_t section);
int32_t SectionDiskSize(const std::string& path, uint8_t section, const std::string& folder);
int32_t FileDataOffset(const std::string& path, int32_t file);
int32_t PackedFileSize(const std::string& path, int32_t file);
// The stored name of file f, or folder + separator + name when folder is not empty. A file
// whose record offset is 55 or less has no record: the result is empty text (as
// ExtractPackedFile writes nothing for it).
std::string PackedFileName(const std::string& path, const std::string& folder, int32_t file);
// Writes file f into folder (no trailing backslash); returns the written path, or empty
// text when nothing was written (a file-table offset of 55 or less).
std::string ExtractPackedFile(const std::string& path, const std::string& folder, int32_t file);
// size rounded up to whole clusters of the drive of path ("C:..."); the size unchanged
// when the drive cannot be measured (no drive letter, no DriveGeometry, a failed query,
// or a drive that reports 0 bytes per sector or 0 sectors per cluster). Never more than
// INT32_MAX.
int32_t SizeOnDisk(int32_t size, const std::string& path);

// True for a stored name that is a plain file name: 1 to 255 characters, none of them a
// backslash, slash, colon or control character, and neither "." nor "..".
bool IsPlainStoredName(const std::string& name);
