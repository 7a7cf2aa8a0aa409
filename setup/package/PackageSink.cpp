// TStdioSink (see PackageSink.h).
#include "setup/package/PackageSink.h"

#include "setup/base/Error.h"

std::string CannotCreateText(const std::string& path) {
  return "The file " + path + " cannot be created.";
}

std::string CannotWriteText(const std::string& path) {
  return "The file " + path + " cannot be written (is the disk full?).";
}

// Discard first closes and removes any file still open from an earlier Create, so reusing the sink
// without Commit leaves nothing half-written; path_ changes only once fopen succeeds.
void TStdioSink::Create(const std::string& path) {
  Discard();
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) throw TSetupError(CannotCreateText(path));
  path_ = path;
}

void TStdioSink::Write(const uint8_t* data, size_t n) {
  // With n of zero fwrite is skipped entirely; a short write throws, naming the path kept by
  // Create.
  if (n != 0 && std::fwrite(data, 1, n, file_) != n) throw TSetupError(CannotWriteText(path_));
}

void TStdioSink::Commit() {
  std::FILE* f = file_;
  // Clearing file_ before fclose keeps Discard and the destructor from closing the same stream
  // again; a failing fclose may have lost buffered bytes, so the file is removed.
  file_ = nullptr;
  if (std::fclose(f) != 0) {
    std::remove(path_.c_str());
    throw TSetupError(CannotWriteText(path_));
  }
}

void TStdioSink::Discard() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
  std::remove(path_.c_str());
}
