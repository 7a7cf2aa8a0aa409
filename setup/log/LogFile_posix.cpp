// The log's file on POSIX systems, for the native build (tests and tools): one descriptor
// held while writing, positioned writes, a cut with ftruncate. Windows builds take
// LogFile_win.cpp instead.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "setup/log/LogFile.h"

namespace {

// One file descriptor, closed with its owner.
class TDescriptor {
 public:
  TDescriptor() = default;
  explicit TDescriptor(int fd) : fd_(fd) {}
  ~TDescriptor() { Reset(); }
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

class TPosixLogFile : public TLogFile {
 public:
  explicit TPosixLogFile(std::string path) : path_(std::move(path)) {}

  TLogFileStatus ReadAll(std::string& text) override {
    text.clear();
    TDescriptor file(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.Valid()) {
      return LogNameTaken(path_) ? TLogFileStatus::kUnreadable : TLogFileStatus::kMissing;
    }
    struct stat info;
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<uint64_t>(info.st_size) > kLogFileMaxBytes)
      return TLogFileStatus::kUnreadable;
    text.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t got = ::read(file.Get(), &text[done], text.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        // Less than the whole file: what is missing would be lost by a rewrite.
        text.clear();
        return TLogFileStatus::kUnreadable;
      }
      done += static_cast<size_t>(got);
    }
    return TLogFileStatus::kOk;
  }

  bool WriteTail(uint64_t offset, const std::string& bytes) override {
    if (!Open()) return false;
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t put = ::pwrite(file_.Get(), bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset + done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      done += static_cast<size_t>(put);
    }
    const uint64_t end = offset + bytes.size();
    if (end < length_ && ::ftruncate(file_.Get(), static_cast<off_t>(end)) != 0) return false;
    length_ = end;
    return true;
  }

  void Close() override { file_.Reset(); }

 private:
  bool Open() {
    if (file_.Valid()) return true;
    file_.Reset(::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    struct stat info;
    if (!file_.Valid() || ::fstat(file_.Get(), &info) != 0) {
      file_.Reset();
      return false;
    }
    length_ = static_cast<uint64_t>(info.st_size);
    return true;
  }

  std::string path_;
  TDescriptor file_;     // open between the first write and Close()
  uint64_t length_ = 0;  // the file's length while it is open
};

}  // namespace

std::unique_ptr<TLogFile> OpenLogFile(const std::string& path) {
  return std::unique_ptr<TLogFile>(new TPosixLogFile(path));
}

bool LogNameTaken(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}
