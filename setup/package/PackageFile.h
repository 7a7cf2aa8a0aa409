// Read-only access to a package file for one reader operation, and the reader's error
// texts. A PackageFile owns one stdio handle, opened in its constructor and closed in its
// destructor, so every operation closes the package on every path (errors included).
// 8-bit paths: on Windows the C runtime takes them in the ANSI code page.
//
// Every read is exact: a short read means the package ends early and throws PackageError
// ("... is damaged: it ends inside <what>"). Offsets are 64-bit so that arithmetic on
// 32-bit table values never overflows.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "setup/package/Package.h"

class PackageFile {
 public:
  // Throws PackageError when the package cannot be opened.
  explicit PackageFile(const std::string& path);
  ~PackageFile();
  PackageFile(const PackageFile&) = delete;
  PackageFile& operator=(const PackageFile&) = delete;

  const std::string& Path() const { return path_; }
  int64_t Length();
  // Reads n bytes at offset; what names the structure for the error text.
  void ReadAt(int64_t offset, void* buffer, size_t n, const char* what);
  // Reads n bytes at the current position.
  void Read(void* buffer, size_t n, const char* what);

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

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
};

// "The package X is damaged: <detail>."
PackageError PackageDamaged(const std::string& path, const std::string& detail);

inline uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int32_t LoadI32(const uint8_t* p) {
  const uint32_t v = uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) |
                     (uint32_t{p[3]} << 24);
  return static_cast<int32_t>(v);
}
