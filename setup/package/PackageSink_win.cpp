// TWin32Sink (see PackageSink_win.h).
#include "setup/package/PackageSink_win.h"

#include <cstdlib>

#include "setup/base/Error.h"

namespace {

// Test seam: with PARVANE_TEST_HOLD_BLOCK set to a number N, the run stops right after the
// N-th block it has written (counted over the whole copy) and stays there a minute, so that a
// test can end the process at a known point inside a file. With ";" and a path after the
// number ("N;PATH"), it stays there until a file appears at PATH, and then stops once more
// after the next block until that file is gone again (a minute at most each): the window
// paints the first stop's state as the copy moves on from it (the copy's only chance to
// paint), so the second stop shows it, for the demo's screenshot. It only pauses: what is
// written is the same.
bool Waited(const char* path, bool until_there) {
  for (int i = 0; i < 1200; ++i) {
    if ((GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) == until_there) return true;
    Sleep(50);
  }
  return false;
}

void HoldSeam() {
  static long hold = -1;
  static long written = 0;
  static char release[MAX_PATH] = {};
  if (hold < 0) {
    char value[16 + MAX_PATH];
    const DWORD n = GetEnvironmentVariableA("PARVANE_TEST_HOLD_BLOCK", value, sizeof value);
    char* rest = value;
    hold = n > 0 && n < sizeof value ? std::strtol(value, &rest, 10) : 0;
    if (hold > 0 && *rest == ';') lstrcpynA(release, rest + 1, sizeof release);
  }
  if (hold <= 0) return;
  ++written;
  if (written == hold && !release[0]) Sleep(60000);
  if (written == hold && release[0]) Waited(release, true);
  if (written == hold + 1 && release[0]) Waited(release, false);
}

}  // namespace

void TWin32Sink::Create(const std::string& path) {
  Discard();
  placed_ = false;
  if (!CanRenameOpenFiles()) placeAs_.clear();
  // Renaming through the handle needs the right to delete; where that is not granted, the
  // file is written all the same and renamed by name afterwards.
  const DWORD access = placeAs_.empty() ? GENERIC_WRITE : GENERIC_WRITE | DELETE;
  if (!Open(path, access) && access != GENERIC_WRITE && GetLastError() == ERROR_ACCESS_DENIED) {
    placeAs_.clear();
    Open(path, GENERIC_WRITE);
  }
  if (!file_) throw TSetupError(CannotCreateText(path));
  path_ = path;
}

bool TWin32Sink::Open(const std::string& path, DWORD access) {
  // A name nobody holds is created as new, and only a file found under it is written over:
  // writing over an empty file still cuts it, which on some systems (ext4 under wine) makes
  // its close wait for its data to be written out.
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN;
  std::string name;
  HANDLE folder = FolderOf(path, name);
  for (DWORD disposition : {DWORD{CREATE_NEW}, DWORD{CREATE_ALWAYS}}) {
    if (folder != nullptr) file_.Reset(CreateFileIn(folder, name, access, 0, disposition));
    if (!file_) file_.Reset(CreateFileA(path.c_str(), access, 0, nullptr, disposition, flags, nullptr));
    if (file_) return true;
  }
  return false;
}

void TWin32Sink::Write(const uint8_t* data, size_t n) {
  DWORD put = 0;
  if (n != 0 && (!WriteFile(file_.Get(), data, static_cast<DWORD>(n), &put, nullptr) || put != n))
    throw TSetupError(CannotWriteText(path_));
  HoldSeam();
}

void TWin32Sink::Commit() {
  if (created_ != nullptr) SetCreationTime(file_.Get(), *created_);
  const std::string placeAs = std::move(placeAs_);
  placeAs_.clear();
  if (!placeAs.empty() && beforePlacing_) beforePlacing_();
  if (!placeAs.empty()) {
    std::string name;
    HANDLE folder = FolderOf(placeAs, name);
    placed_ = (folder != nullptr && RenameOpenFileIn(file_.Get(), folder, name)) ||
              RenameOpenFile(file_.Get(), placeAs);
  }
  if (!file_.Close()) {
    DeleteFileA((placed_ ? placeAs : path_).c_str());
    placed_ = false;
    throw TSetupError(CannotWriteText(path_));
  }
}

HANDLE TWin32Sink::FolderOf(const std::string& path, std::string& name) {
  const size_t slash = path.find_last_of('\\');
  if (folders_ == nullptr || slash == std::string::npos) return nullptr;
  name = path.substr(slash + 1);
  return folders_->Open(path.substr(0, slash));
}

void TWin32Sink::Discard() {
  if (!file_) return;
  file_.Reset();
  DeleteFileA(path_.c_str());
}
