// TPackageSource (see InstallExtract.h): one opening of the package for the whole file
// installation; the target files are written with the Win32 file functions.
//
// Memory does not depend on file sizes: the file table plus two block buffers of 32784
// bytes. Every check on package data is the package reader's: a record past the end, a
// stored name that is not a plain file name, a block longer than 32784 bytes or one that
// does not decode throw PackageError naming the package.
#include "setup/package/InstallExtract.h"

#include <windows.h>

#include <algorithm>
#include <climits>

#include "setup/package/Install.h"
#include "setup/package/InstallTime_win.h"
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
  // onlyNew: an existing file is not touched; Open then returns false.
  explicit TargetFile(const std::string& path) : path_(path) {}
  bool Open(bool onlyNew) {
    h_ = CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, onlyNew ? CREATE_NEW : CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h_ != INVALID_HANDLE_VALUE) return true;
    const DWORD error = GetLastError();
    if (onlyNew && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)) return false;
    throw PackageError("The file " + path_ + " cannot be created.");
  }
  ~TargetFile() {
    if (h_ != INVALID_HANDLE_VALUE) {
      CloseHandle(h_);
      DeleteFileA(path_.c_str());
    }
  }
  TargetFile(const TargetFile&) = delete;
  TargetFile& operator=(const TargetFile&) = delete;

  void Write(const uint8_t* data, size_t n) {
    DWORD put = 0;
    if (n != 0 && (!WriteFile(h_, data, static_cast<DWORD>(n), &put, nullptr) || put != n))
      throw PackageError("The file " + path_ + " cannot be written (is the disk full?).");
  }
  // The creation time through the handle that writes the file, as StampCreationTime sets it.
  void SetCreated(const TStartTime& t) { SetCreationTime(h_, t); }
  void Commit() {
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(h)) {
      DeleteFileA(path_.c_str());
      throw PackageError("The file " + path_ + " cannot be written (is the disk full?).");
    }
  }

 private:
  std::string path_;
  HANDLE h_ = INVALID_HANDLE_VALUE;
};

}  // namespace

TPackageSource::TPackageSource(const std::string& path)
    : path_(path),
      pkg_(new PackageFile(path)),
      input_(new uint8_t[kBlockBufferSize]),
      output_(new uint8_t[kBlockBufferSize]) {
  length_ = pkg_->Length();
  const uint8_t sections = pkg_->SectionCount();
  fileCount_ = pkg_->FileCount();
  const int64_t tableAt = kPackageHeadSize + 5 * int64_t{sections};
  // A table cut short by the package's end is read as far as it goes; asking for an entry
  // past that gives the reader's own error (Entry).
  const int64_t available = std::max<int64_t>(0, length_ - tableAt);
  table_.resize(static_cast<size_t>(std::min<int64_t>(8 * fileCount_, available)));
  if (!table_.empty()) pkg_->ReadAt(tableAt, table_.data(), table_.size(), "the file table");
}

TPackageSource::~TPackageSource() = default;

void TPackageSource::Entry(int32_t file, int32_t& offset, int32_t& size) {
  if (file < 0 || file >= fileCount_ || table_.size() < 8 * (static_cast<size_t>(file) + 1)) {
    pkg_->FileEntry(file, offset, size);  // throws the reader's error
    return;
  }
  const uint8_t* e = table_.data() + 8 * static_cast<size_t>(file);
  offset = LoadI32(e);
  size = LoadI32(e + 4);
  if (size < 0) throw PackageDamaged(path_, "file " + std::to_string(file) + " has a negative size");
}

std::string TPackageSource::StoredName(int32_t file) {
  int32_t offset = 0, size = 0;
  Entry(file, offset, size);
  if (offset <= kPackageHeadSize) return std::string();
  uint8_t length = 0;
  char name[256];
  pkg_->ReadAt(offset, &length, 1, "a file record");
  pkg_->Read(name, length, "a stored file name");
  const std::string stored(name, length);
  if (!IsPlainStoredName(stored))
    throw PackageDamaged(path_, "the stored name of file " + std::to_string(file) +
                                    " is not a plain file name");
  return stored;
}

std::string TPackageSource::Extract(int32_t file, const std::string& folder,
                                    const TStartTime* created, bool onlyNew, bool* existed) {
  if (existed != nullptr) *existed = false;
  int32_t offset = 0, size = 0;
  Entry(file, offset, size);
  CopyProgress.FileName.clear();
  CopyProgress.FileDone = 0;
  CopyProgress.FileSize = size;
  Notify();
  if (offset <= kPackageHeadSize) return std::string();  // no record: nothing is written

  const std::string fileText = "file " + std::to_string(file);
  if (offset >= length_)
    throw PackageDamaged(path_, "the record of " + fileText + " lies past the end of the package");
  const std::string stored = StoredName(file);  // leaves the position at the first block
  const std::string target = folder + "\\" + stored;
  CopyProgress.FileName = target;
  Notify();

  TargetFile out(target);
  if (!out.Open(onlyNew)) {
    if (existed != nullptr) *existed = true;
    return std::string();
  }
  for (int64_t block = 0;; ++block) {
    uint8_t frame[2];
    pkg_->Read(frame, 2, "a block length");
    const size_t m = LoadU16(frame);
    if (m > static_cast<size_t>(kBlockBufferSize))
      throw PackageDamaged(path_, "a block of " + fileText + " is longer than 32784 bytes");
    pkg_->Read(input_.get(), m, "a block");
    const LZRW1KH::DecodeResult r =
        LZRW1KH::DecodeBlock(input_.get(), m, output_.get(), kBlockBufferSize);
    if (r.status != LZRW1KH::DecodeStatus::kOk)
      throw PackageDamaged(path_, "block " + std::to_string(block) + " of " + fileText +
                                      " cannot be decompressed");
    out.Write(output_.get(), r.length);
    CopyProgress.FileDone = AddClamped(CopyProgress.FileDone, static_cast<int64_t>(r.length));
    CopyProgress.TotalDone = AddClamped(CopyProgress.TotalDone, static_cast<int64_t>(r.length));
    Notify();
    if (r.length != static_cast<size_t>(kBlockSize)) break;
  }
  if (created != nullptr) out.SetCreated(*created);
  out.Commit();
  return target;
}
