// TPackageFile: see PackageFile.h.
#include "setup/package/PackageFile.h"

namespace {

// Uses each platform's 64-bit seek (_fseeki64 on Windows, fseeko elsewhere) instead of fseek,
// whose offset is a long; it returns 0 on success.
int SeekTo(std::FILE* f, int64_t offset, int whence) {
#ifdef _WIN32
  return _fseeki64(f, offset, whence);
#else
  return fseeko(f, static_cast<off_t>(offset), whence);
#endif
}

int64_t Tell(std::FILE* f) {
#ifdef _WIN32
  return _ftelli64(f);
#else
  return static_cast<int64_t>(ftello(f));
#endif
}

}  // namespace

TSetupError PackageDamaged(const std::string& path, const std::string& detail) {
  return TSetupError("The package " + path + " is damaged: " + detail + ".");
}

TPackageFile::TPackageFile(const std::string& path) : path_(path) {
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) throw TSetupError("The package " + path + " cannot be opened.");
  // Reads of a few bytes to 32 KB follow each other: fewer, larger reads from the system.
  std::setvbuf(file_, nullptr, _IOFBF, 64 * 1024);
}

TPackageFile::~TPackageFile() {
  if (file_ != nullptr) std::fclose(file_);
}

int64_t TPackageFile::Length() {
  // position_ is -1 until the seek and tell succeed, so a throw leaves the position unknown;
  // afterwards the stream stands at the end, so position_ becomes the length.
  position_ = -1;
  if (SeekTo(file_, 0, SEEK_END) != 0) throw TSetupError("The package " + path_ + " cannot be read.");
  const int64_t length = Tell(file_);
  if (length < 0) throw TSetupError("The package " + path_ + " cannot be read.");
  position_ = length;
  return length;
}

void TPackageFile::ReadAt(int64_t offset, void* buffer, size_t n, const char* what) {
  // The seek is skipped only when offset equals the tracked position, which keeps the stdio
  // buffer: after SectionCount reads byte 54, position_ is 55, so ReadAt(55, ...) for the
  // directory needs no seek.
  if (offset < 0 || offset != position_) {
    position_ = -1;
    if (offset < 0 || SeekTo(file_, offset, SEEK_SET) != 0)
      throw PackageDamaged(path_, std::string("it ends before ") + what);
    position_ = offset;
  }
  Read(buffer, n, what);
}

void TPackageFile::Read(void* buffer, size_t n, const char* what) {
  // A zero-byte read never calls fread; a short read makes the position unknown and tells a read
  // error (ferror) from an early end of the package.
  if (n != 0 && std::fread(buffer, 1, n, file_) != n) {
    position_ = -1;
    if (std::ferror(file_)) throw TSetupError("The package " + path_ + " cannot be read.");
    throw PackageDamaged(path_, std::string("it ends inside ") + what);
  }
  // The position only advances while it is known; after an unknown position only ReadAt's seek
  // makes it known again.
  if (position_ >= 0) position_ += static_cast<int64_t>(n);
}

uint8_t TPackageFile::SectionCount() {
  uint8_t n = 0;
  // The section count is the last header byte, at kPackageHeadSize - 1.
  ReadAt(kPackageHeadSize - 1, &n, 1, "the header");
  return n;
}

void TPackageFile::SectionEntry(uint8_t section, uint8_t entry[5]) {
  const uint8_t count = SectionCount();
  if (section >= count)
    throw PackageDamaged(path_, "it has no section " + std::to_string(section));
  ReadAt(kPackageHeadSize + 5 * int64_t{section}, entry, 5, "the section directory");
}

int64_t TPackageFile::FirstFileOfSection(uint8_t section) {
  const uint8_t count = SectionCount();
  uint8_t directory[5 * 255];
  // The whole directory is read even for section 0; a count of 0 reads nothing.
  ReadAt(kPackageHeadSize, directory, 5 * size_t{count}, "the section directory");
  int64_t first = 0;
  // The loop also stops at count, so a section at or past the count yields the sum of every
  // section's files.
  for (unsigned s = 0; s < section && s < count; ++s) first += LoadU16(directory + 5 * s);
  return first;
}

// Passing the count itself as the section sums the counts of all sections.
int64_t TPackageFile::FileCount() { return FirstFileOfSection(SectionCount()); }

void TPackageFile::FileEntry(int32_t file, int32_t& offset, int32_t& size) {
  const uint8_t count = SectionCount();
  if (file < 0 || file >= FileCount())
    throw PackageDamaged(path_, "it has no file " + std::to_string(file));
  uint8_t entry[8];
  // Example: with 3 sections, file 2's entry lies at 55 + 5 * 3 + 8 * 2 = 86.
  ReadAt(kPackageHeadSize + 5 * int64_t{count} + 8 * int64_t{file}, entry, 8, "the file table");
  offset = LoadI32(entry);
  size = LoadI32(entry + 4);
  if (size < 0) throw PackageDamaged(path_, "file " + std::to_string(file) + " has a negative size");
}

void TPackageFile::Check(const TPackageStatus& status) const {
  if (!status.Ok()) throw PackageDamaged(path_, status.Detail);
}

std::string TPackageFile::StoredName(int32_t file, int32_t offset) {
  uint8_t length = 0;
  char name[256];
  ReadAt(offset, &length, 1, "a file record");
  // The length byte caps the name at 255 bytes, which fits name; a length of 0 gives an empty
  // name, which the check rejects. After this read the stream stands at the record's first block
  // length.
  Read(name, length, "a stored file name");
  std::string stored(name, length);
  Check(CheckStoredName(stored, file));
  return stored;
}
