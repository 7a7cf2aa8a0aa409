// The package reader's operations (see Package.h); the decode loop itself lives in
// PackageExtract.cpp.
//
// Each operation opens the package once (TPackageFile), reads exactly what it needs and
// closes it on return. Section sizes are summed in 64 bits and clamped to INT32_MAX, so a
// package with many large files cannot overflow the 32-bit results.
#include <algorithm>
#include <climits>
#include <cstdio>

#include "setup/package/Package.h"

namespace {

int32_t ClampToInt32(int64_t v) {
  return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(v, INT32_MIN), INT32_MAX));
}

struct TCluster {
  bool known = false;
  uint64_t bytes = 0;  // bytes per cluster
};

TCluster MeasureDrive(const std::string& path, TDriveGeometry geometry) {
  TCluster c;
  // Only paths that begin with a drive letter can be measured; "\\server" fails the query.
  if (path.empty() || geometry == nullptr) return c;
  const std::string root = std::string(1, path[0]) + ":\\";
  uint32_t sectorsPerCluster = 0, bytesPerSector = 0;
  if (!geometry(root, sectorsPerCluster, bytesPerSector)) return c;
  if (sectorsPerCluster == 0 || bytesPerSector == 0) return c;  // nothing sound to round to
  c.known = true;
  c.bytes = uint64_t{sectorsPerCluster} * bytesPerSector;
  return c;
}

int32_t RoundToCluster(int32_t size, const TCluster& c) {
  if (!c.known || size <= 0) return size;
  // A cluster larger than INT32_MAX rounds every non-empty file past the 32-bit range.
  if (c.bytes > uint64_t{INT32_MAX}) return INT32_MAX;
  const uint64_t clusters = (uint64_t(size) + c.bytes - 1) / c.bytes;  // both < 2^31
  const uint64_t rounded = clusters * c.bytes;                          // < 2^32
  return rounded > uint64_t{INT32_MAX} ? INT32_MAX : static_cast<int32_t>(rounded);
}

// Sum of the sizes of section s's files, each rounded to the cluster c. The section's
// slice of the file table is read in chunks, so a section of 65535 files costs a few reads.
int32_t SumSection(const std::string& path, uint8_t section, const TCluster& c) {
  TPackageFile pkg(path);
  const uint8_t count = pkg.SectionCount();
  if (section >= count) throw PackageDamaged(path, "it has no section " + std::to_string(section));
  uint8_t directory[5 * 255];
  pkg.ReadAt(kPackageHeadSize, directory, 5 * size_t{count}, "the section directory");
  int64_t first = 0;
  for (unsigned s = 0; s < section; ++s) first += LoadU16(directory + 5 * s);
  const size_t n = LoadU16(directory + 5 * size_t{section});

  constexpr size_t kChunk = 1024;  // file-table entries a read
  uint8_t entries[8 * kChunk];
  int64_t total = 0;
  for (size_t done = 0; done < n;) {
    const size_t take = std::min(kChunk, n - done);
    pkg.ReadAt(kPackageHeadSize + 5 * int64_t{count} + 8 * (first + int64_t(done)), entries, 8 * take,
               "the file table");
    for (size_t k = 0; k < take; ++k) {
      const int32_t size = LoadI32(entries + 8 * k + 4);
      if (size < 0)
        throw PackageDamaged(path, "file " + std::to_string(first + int64_t(done + k)) + " has a negative size");
      total += RoundToCluster(size, c);
    }
    done += take;
  }
  return ClampToInt32(total);
}

}  // namespace

int64_t PackageFileLength(const std::string& path) {
  TPackageFile pkg(path);
  return pkg.Length();
}

void ReadPackageHead(const std::string& path, TPackageHead& head) {
  head.ReadFailed = true;
  uint8_t raw[kPackageHeadSize];
  try {
    TPackageFile pkg(path);
    if (pkg.Length() <= kPackageHeadSize) return;
    pkg.ReadAt(0, raw, sizeof raw, "the header");
  } catch (const TSetupError&) {
    return;  // reported through ReadFailed only
  }
  ParsePackageHead(raw, head);
}

TPackageSection ReadSectionEntry(const std::string& path, uint8_t section) {
  uint8_t entry[5];
  {
    TPackageFile pkg(path);
    pkg.SectionEntry(section, entry);
  }
  TPackageSection result = ParseSectionEntry(entry);
  result.Size = SectionSize(path, section);
  return result;
}

uint16_t SectionFileCount(const std::string& path, uint8_t section) {
  TPackageFile pkg(path);
  uint8_t entry[5];
  pkg.SectionEntry(section, entry);
  return LoadU16(entry);
}

int32_t SectionSize(const std::string& path, uint8_t section) {
  return SumSection(path, section, TCluster{});
}

int32_t SectionDiskSize(const std::string& path, uint8_t section, const std::string& folder,
                        TDriveGeometry geometry) {
  // The drive is measured once for the whole section.
  return SumSection(path, section, MeasureDrive(folder, geometry));
}

int32_t FileDataOffset(const std::string& path, int32_t file) {
  TPackageFile pkg(path);
  int32_t offset = 0, size = 0;
  pkg.FileEntry(file, offset, size);
  return offset;
}

int32_t PackedFileSize(const std::string& path, int32_t file) {
  TPackageFile pkg(path);
  int32_t offset = 0, size = 0;
  pkg.FileEntry(file, offset, size);
  return size;
}

std::string PackedFileName(const std::string& path, const std::string& folder, int32_t file) {
  TPackageFile pkg(path);
  int32_t offset = 0, size = 0;
  pkg.FileEntry(file, offset, size);
  if (offset <= kPackageHeadSize) return std::string();
  const std::string stored = pkg.StoredName(file, offset);
  return folder.empty() ? stored : folder + kPathSeparator + stored;
}

std::string ExtractPackedFile(const std::string& path, const std::string& folder, int32_t file,
                              TCopyProgress* progress) {
  TPackageFile pkg(path);
  int32_t offset = 0, size = 0;
  pkg.FileEntry(file, offset, size);
  const int64_t length = pkg.Length();
  TStdioSink sink;
  TExtractTarget target{folder, &sink, progress};
  TBlockBuffers buffers;
  return ExtractEntry(pkg, length, file, offset, size, target, buffers);
}

int32_t SizeOnDisk(int32_t size, const std::string& path, TDriveGeometry geometry) {
  return RoundToCluster(size, MeasureDrive(path, geometry));
}
