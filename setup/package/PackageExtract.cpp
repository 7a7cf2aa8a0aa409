// The decode loop and TPackageSource (see PackageExtract.h).
#include "setup/package/PackageExtract.h"

#include <algorithm>
#include <climits>

namespace {

int32_t AddClamped(int32_t a, int64_t b) {
  return static_cast<int32_t>(std::min<int64_t>(int64_t{a} + b, INT32_MAX));
}

// The sink's file is removed on every path that does not reach Commit.
class TDiscardGuard {
 public:
  explicit TDiscardGuard(TFileSink& sink) : sink_(sink) {}
  ~TDiscardGuard() { sink_.Discard(); }
  TDiscardGuard(const TDiscardGuard&) = delete;
  TDiscardGuard& operator=(const TDiscardGuard&) = delete;

 private:
  TFileSink& sink_;
};

}  // namespace

TBlockBuffers::TBlockBuffers()
    : Input(new uint8_t[kBlockBufferSize]), Output(new uint8_t[kBlockBufferSize]) {}

std::string ExtractEntry(TPackageFile& pkg, int64_t length, int32_t file, int32_t offset,
                         int32_t size, TExtractTarget& target, TBlockBuffers& buffers,
                         const std::string* stored) {
  TDeCompress unreported;
  TDeCompress& progress = target.Progress != nullptr ? target.Progress->Record : unreported;
  auto notify = [&target] {
    if (target.Progress != nullptr) target.Progress->Changed();
  };
  // The new file's size with an empty name: told at once when the file has no record or
  // its record is out of reach, else once the target is created.
  auto startFile = [&] {
    progress.FileName.clear();
    progress.FileDone = 0;
    progress.FileSize = size;
    notify();
  };
  if (offset <= kPackageHeadSize || offset >= length) {
    startFile();
    if (offset <= kPackageHeadSize) return std::string();  // no record: nothing is written
    throw PackageDamaged(pkg.Path(), "the record of file " + std::to_string(file) +
                                         " lies past the end of the package");
  }
  // Reading the name leaves the position at block 0.
  const std::string path =
      target.Folder + kPathSeparator + (stored != nullptr ? *stored : pkg.StoredName(file, offset));

  TFileSink& sink = *target.Sink;
  sink.Create(path);
  TDiscardGuard guard(sink);
  startFile();
  progress.FileName = path;
  notify();
  for (int64_t block = 0;; ++block) {
    uint8_t frame[2];
    pkg.Read(frame, 2, "a block length");
    const size_t m = LoadU16(frame);
    if (m <= static_cast<size_t>(kBlockBufferSize)) pkg.Read(buffers.Input.get(), m, "a block");
    size_t decoded = 0;
    pkg.Check(DecodeFileBlock(buffers.Input.get(), m, buffers.Output.get(), decoded, file, block));
    sink.Write(buffers.Output.get(), decoded);
    progress.FileDone = AddClamped(progress.FileDone, static_cast<int64_t>(decoded));
    progress.TotalDone = AddClamped(progress.TotalDone, static_cast<int64_t>(decoded));
    notify();
    if (decoded != static_cast<size_t>(kBlockSize)) break;
  }
  sink.Commit();
  return path;
}

TPackageSource::TPackageSource(const std::string& path) : path_(path), pkg_(path) {
  length_ = pkg_.Length();
  const uint8_t sections = pkg_.SectionCount();
  fileCount_ = pkg_.FileCount();
  const int64_t tableAt = kPackageHeadSize + 5 * int64_t{sections};
  // A table cut short by the package's end is read as far as it goes; asking for an entry
  // past that gives the reader's own error (Entry).
  const int64_t available = std::max<int64_t>(0, length_ - tableAt);
  table_.resize(static_cast<size_t>(std::min<int64_t>(8 * fileCount_, available)));
  if (!table_.empty()) pkg_.ReadAt(tableAt, table_.data(), table_.size(), "the file table");
}

void TPackageSource::Entry(int32_t file, int32_t& offset, int32_t& size) {
  if (file < 0 || file >= fileCount_ || table_.size() < 8 * (static_cast<size_t>(file) + 1)) {
    pkg_.FileEntry(file, offset, size);  // throws the reader's error
    return;
  }
  const uint8_t* e = table_.data() + 8 * static_cast<size_t>(file);
  offset = LoadI32(e);
  size = LoadI32(e + 4);
  if (size < 0) throw PackageDamaged(path_, "file " + std::to_string(file) + " has a negative size");
}

std::string TPackageSource::StoredName(int32_t file) {
  named_ = -1;
  int32_t offset = 0, size = 0;
  Entry(file, offset, size);
  if (offset <= kPackageHeadSize) return std::string();
  namedName_ = pkg_.StoredName(file, offset);
  named_ = file;
  return namedName_;
}

std::string TPackageSource::Extract(int32_t file, TExtractTarget& target) {
  int32_t offset = 0, size = 0;
  Entry(file, offset, size);
  // The package stands at the file's first block when its name was the last thing read.
  const bool named = named_ == file && offset > kPackageHeadSize && offset < length_;
  named_ = -1;
  return ExtractEntry(pkg_, length_, file, offset, size, target, buffers_,
                      named ? &namedName_ : nullptr);
}
