// ExtractPackedFile: decompresses one file of the package into a folder, block by block.
//
// Memory does not depend on the file's size: two buffers of 32784 bytes (one block's
// input, one block's output), each block written as soon as it is decoded. The progress
// record is updated and ProgressNotify called: once with an empty file name and the new
// size, once with the target path, and once after every block.
//
// Damage (a block longer than 32784 bytes, a block that does not decode or decodes past
// 32768 bytes, a package that ends early, a record past the end, a stored name that is not
// a plain file name) throws PackageError naming the package. A target that was created
// is removed again before any error leaves, so no half-written file stays behind.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>

#include "setup/package/Lzrw1kh.h"
#include "setup/package/Package.h"
#include "setup/package/PackageFile.h"

namespace {

void Notify() {
  if (ProgressNotify != nullptr) ProgressNotify();
}

int32_t AddClamped(int32_t a, int64_t b) {
  return static_cast<int32_t>(std::min<int64_t>(int64_t{a} + b, INT32_MAX));
}

// The file being written: closed on every path, and removed unless Commit succeeded.
class TargetFile {
 public:
  explicit TargetFile(const std::string& path) : path_(path) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) throw PackageError("The file " + path + " cannot be created.");
  }
  ~TargetFile() {
    if (file_ != nullptr) {
      std::fclose(file_);
      std::remove(path_.c_str());
    }
  }
  TargetFile(const TargetFile&) = delete;
  TargetFile& operator=(const TargetFile&) = delete;

  void Write(const uint8_t* data, size_t n) {
    if (n != 0 && std::fwrite(data, 1, n, file_) != n)
      throw PackageError("The file " + path_ + " cannot be written (is the disk full?).");
  }
  void Commit() {
    std::FILE* f = file_;
    file_ = nullptr;
    if (std::fclose(f) != 0) {
      std::remove(path_.c_str());
      throw PackageError("The file " + path_ + " cannot be written (is the disk full?).");
    }
  }

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
};

}  // namespace

std::string ExtractPackedFile(const std::string& path, const std::string& folder, int32_t file) {
  int32_t offset = 0, size = 0;
  {
    PackageFile pkg(path);
    pkg.FileEntry(file, offset, size);
  }
  CopyProgress.FileName.clear();
  CopyProgress.FileDone = 0;
  CopyProgress.FileSize = size;
  Notify();
  if (offset <= kPackageHeadSize) return std::string();  // no record: nothing is written

  std::unique_ptr<uint8_t[]> input(new uint8_t[kBlockBufferSize]);
  std::unique_ptr<uint8_t[]> output(new uint8_t[kBlockBufferSize]);
  const std::string fileText = "file " + std::to_string(file);

  PackageFile pkg(path);
  if (offset >= pkg.Length())
    throw PackageDamaged(path, "the record of " + fileText + " lies past the end of the package");
  uint8_t length = 0;
  char name[256];
  pkg.ReadAt(offset, &length, 1, "a file record");
  pkg.Read(name, length, "a stored file name");
  const std::string stored(name, length);
  if (!IsPlainStoredName(stored))
    throw PackageDamaged(path, "the stored name of " + fileText + " is not a plain file name");
  const std::string target = folder + kPathSeparator + stored;

  CopyProgress.FileName = target;
  Notify();

  TargetFile out(target);
  size_t decoded = 0;
  for (int64_t block = 0;; ++block) {
    uint8_t frame[2];
    pkg.Read(frame, 2, "a block length");
    const size_t m = LoadU16(frame);
    if (m > static_cast<size_t>(kBlockBufferSize))
      throw PackageDamaged(path, "a block of " + fileText + " is longer than 32784 bytes");
    pkg.Read(input.get(), m, "a block");
    const LZRW1KH::DecodeResult r =
        LZRW1KH::DecodeBlock(input.get(), m, output.get(), kBlockBufferSize);
    if (r.status != LZRW1KH::DecodeStatus::kOk)
      throw PackageDamaged(path, "block " + std::to_string(block) + " of " + fileText +
                                     " cannot be decompressed");
    decoded = r.length;
    out.Write(output.get(), decoded);
    CopyProgress.FileDone = AddClamped(CopyProgress.FileDone, static_cast<int64_t>(decoded));
    CopyProgress.TotalDone = AddClamped(CopyProgress.TotalDone, static_cast<int64_t>(decoded));
    Notify();
    if (decoded != static_cast<size_t>(kBlockSize)) break;
  }
  out.Commit();
  return target;
}
