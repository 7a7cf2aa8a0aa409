// The log's file on Windows: ANSI paths, one handle held by a TFileHandle while writing.
// Readers may share the file with us while we write (the system's INI functions, another
// look at the log); nobody else may write it meanwhile.
#include <windows.h>

#include <utility>

#include "setup/base/Files_win.h"
#include "setup/base/Handles_win.h"
#include "setup/log/LogFile.h"

namespace {

class TWin32LogFile : public TLogFile {
 public:
  explicit TWin32LogFile(std::string path) : path_(std::move(path)) {}

  TLogFileStatus ReadAll(std::string& text) override {
    text.clear();
    TFileHandle file(CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      return LogNameTaken(path_) ? TLogFileStatus::kUnreadable : TLogFileStatus::kMissing;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.Get(), &size) || static_cast<uint64_t>(size.QuadPart) > kLogFileMaxBytes)
      return TLogFileStatus::kUnreadable;
    text.resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < text.size()) {
      DWORD got = 0;
      if (!ReadFile(file.Get(), &text[done], static_cast<DWORD>(text.size() - done), &got, nullptr) ||
          got == 0) {
        // Less than the whole file: what is missing would be lost by a rewrite.
        text.clear();
        return TLogFileStatus::kUnreadable;
      }
      done += got;
    }
    return TLogFileStatus::kOk;
  }

  bool WriteTail(uint64_t offset, const std::string& bytes) override {
    if (!Open()) return false;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(file_.Get(), at, nullptr, FILE_BEGIN)) return false;
    size_t done = 0;
    while (done < bytes.size()) {
      DWORD put = 0;
      if (!WriteFile(file_.Get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &put,
                     nullptr) ||
          put == 0) {
        return false;
      }
      done += put;
    }
    // Appending (the common case) needs no cut; the text only shrinks when a section is
    // erased or a value gets shorter.
    const uint64_t end = offset + bytes.size();
    if (end < length_ && !SetEndOfFile(file_.Get())) return false;
    length_ = end;
    return true;
  }

  void Close() override { file_.Reset(); }

 private:
  bool Open() {
    if (file_) return true;
    file_.Reset(CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size;
    if (!file_ || !GetFileSizeEx(file_.Get(), &size)) {
      file_.Reset();
      return false;
    }
    length_ = static_cast<uint64_t>(size.QuadPart);
    return true;
  }

  std::string path_;
  TFileHandle file_;     // open between the first write and Close()
  uint64_t length_ = 0;  // the file's length while it is open
};

}  // namespace

std::unique_ptr<TLogFile> OpenLogFile(const std::string& path) {
  return std::unique_ptr<TLogFile>(new TWin32LogFile(path));
}

bool LogNameTaken(const std::string& path) {
  return PathExists(path);
}
