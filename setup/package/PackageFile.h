// TPackageFile: read-only access to a package file for one reader operation, above the
// format (PackageFormat.h). It owns one stdio handle, opened in its constructor and closed
// in its destructor, so every operation closes the package on every path (errors included).
// 8-bit paths: on Windows the C runtime takes them in the ANSI code page.
//
// Every read is exact: a short read means the package ends early. Offsets are 64-bit so
// that arithmetic on 32-bit table values never overflows. Errors throw TSetupError with the
// user's message, which names the package: "The package X cannot be opened.", "... cannot
// be read." or "The package X is damaged: <detail>.".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "setup/base/Error.h"
#include "setup/package/PackageFormat.h"

class TPackageFile {
 public:
  explicit TPackageFile(const std::string& path);
  ~TPackageFile();
  TPackageFile(const TPackageFile&) = delete;
  TPackageFile& operator=(const TPackageFile&) = delete;

  const std::string& Path() const { return path_; }
  int64_t Length();
  // Reads n bytes at offset; what names the structure for the error text.
  void ReadAt(int64_t offset, void* buffer, size_t n, const char* what);
  // Reads n bytes at the current position.
  void Read(void* buffer, size_t n, const char* what);
  // Throws the damage a format check found.
  void Check(const TPackageStatus& status) const;

  // Header byte 54.
  uint8_t SectionCount();
  // Entry s of the section directory (5 bytes); throws when s is not a section.
  void SectionEntry(uint8_t section, uint8_t entry[5]);
  // Global index of the first file of section s (sum of the earlier counts).
  int64_t FirstFileOfSection(uint8_t section);
  // Total number of files, the sum of every section's count.
  int64_t FileCount();
  // File table entry f: record offset and uncompressed size; throws when f is not a file.
  void FileEntry(int32_t file, int32_t& offset, int32_t& size);
  // The stored name of the record at offset (of file f), checked to be a plain file name;
  // the position is left at the record's first block.
  std::string StoredName(int32_t file, int32_t offset);

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  // Where the next read starts, when known (-1: not known): a read at that offset needs no
  // seek, which would throw away what the stream has buffered. The files follow each other
  // in the package, so each file's record is read without one.
  int64_t position_ = -1;
};

// "The package X is damaged: <detail>."
TSetupError PackageDamaged(const std::string& path, const std::string& detail);
