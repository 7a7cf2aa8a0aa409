// TWin32Sink (see PackageSink_win.h).
#include "setup/package/PackageSink_win.h"

#include "setup/base/Error.h"
#include "setup/base/Files_win.h"

bool TWin32Sink::Create(const std::string& path, bool onlyNew) {
  Discard();
  file_.Reset(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, onlyNew ? CREATE_NEW : CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file_) {
    const DWORD error = GetLastError();
    if (onlyNew && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)) return false;
    throw TSetupError(CannotCreateText(path));
  }
  path_ = path;
  return true;
}

void TWin32Sink::Write(const uint8_t* data, size_t n) {
  DWORD put = 0;
  if (n != 0 && (!WriteFile(file_.Get(), data, static_cast<DWORD>(n), &put, nullptr) || put != n))
    throw TSetupError(CannotWriteText(path_));
}

void TWin32Sink::Commit() {
  if (created_ != nullptr) SetCreationTime(file_.Get(), *created_);
  if (!file_.Close()) {
    DeleteFileA(path_.c_str());
    throw TSetupError(CannotWriteText(path_));
  }
}

void TWin32Sink::Discard() {
  if (!file_) return;
  file_.Reset();
  DeleteFileA(path_.c_str());
}
