#include "setup/base/Files_win.h"

#include <cstddef>
#include <vector>

#include "setup/base/Proc_win.h"

bool FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool PathExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void SetCreationTime(HANDLE file, const SYSTEMTIME& local) {
  FILETIME localTime, utc;
  if (SystemTimeToFileTime(&local, &localTime) && LocalFileTimeToFileTime(&localTime, &utc))
    SetFileTime(file, &utc, nullptr, nullptr);
}

namespace {

using SetInfoFn = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);

SetInfoFn SetFileInformation() {
  static const SetInfoFn setInfo = KernelFunction<SetInfoFn>("SetFileInformationByHandle");
  return setInfo;
}

}  // namespace

bool CanRenameOpenFiles() { return SetFileInformation() != nullptr; }

bool RenameOpenFile(HANDLE file, const std::string& target) {
  const SetInfoFn setInfo = SetFileInformation();
  if (setInfo == nullptr || target.empty()) return false;
  const int wideLength = MultiByteToWideChar(CP_ACP, 0, target.data(), static_cast<int>(target.size()),
                                             nullptr, 0);
  if (wideLength <= 0) return false;
  // The system's FILE_RENAME_INFO: the flag, the root folder, the name's length in bytes and
  // the name itself; laid out here as it is for the class FileRenameInfo (3).
  struct TRenameInfo {
    BOOL ReplaceIfExists;
    HANDLE RootDirectory;
    DWORD FileNameLength;
    WCHAR FileName[1];
  };
  const size_t bytes = offsetof(TRenameInfo, FileName) + (static_cast<size_t>(wideLength) + 1) * sizeof(WCHAR);
  std::vector<unsigned char> buffer(bytes, 0);
  TRenameInfo* info = reinterpret_cast<TRenameInfo*>(buffer.data());
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(wideLength * sizeof(WCHAR));
  MultiByteToWideChar(CP_ACP, 0, target.data(), static_cast<int>(target.size()), info->FileName,
                      wideLength);
  const int kFileRenameInfo = 3;
  return setInfo(file, kFileRenameInfo, info, static_cast<DWORD>(bytes)) != 0;
}
