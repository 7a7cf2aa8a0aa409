/*
 * Answers file-system questions and creates or renames files, either by full path through kernel32
 * or by bare name relative to a folder handle through ntdll's native calls. Functions that older
 * Windows may lack are looked up once and kept in function-local statics; when one is missing, the
 * call that needs it returns false or INVALID_HANDLE_VALUE. Names are checked by IsLiteralFileName
 * and converted by WideText before any native call, so the native side never sees a name the Win32
 * path functions would rewrite. TOpenFolder holds one folder handle of the kind CreateFileIn and
 * RenameOpenFileIn take as their root.
 */
#include "setup/base/Files_win.h"

#include <winternl.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "setup/base/FileNames.h"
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
  // The local time is converted to UTC as SetFileTime expects; if either conversion fails, the
  // time is left unchanged.
  if (SystemTimeToFileTime(&local, &localTime) && LocalFileTimeToFileTime(&localTime, &utc))
    SetFileTime(file, &utc, nullptr, nullptr);
}

namespace {

using SetInfoFn = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);

SetInfoFn SetFileInformation() {
  // Looked up on the first call only; null for the rest of the run on systems that lack it.
  static const SetInfoFn setInfo = KernelFunction<SetInfoFn>("SetFileInformationByHandle");
  return setInfo;
}

// The native calls that take a name relative to a folder handle; present on every Windows NT.
using NtCreateFileFn = LONG(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                    PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
using NtSetInformationFileFn = LONG(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, ULONG);

HMODULE Ntdll() { return GetModuleHandleA("ntdll.dll"); }

// The system's FILE_RENAME_INFORMATION (and FILE_RENAME_INFO, laid out the same): the flag,
// the root folder, the name's length in bytes and the name itself. Filled in a buffer
// zeroed to the name's end.
struct TRenameInfo {
  BOOLEAN ReplaceIfExists;
  HANDLE RootDirectory;
  DWORD FileNameLength;
  WCHAR FileName[1];
};

// name: a text from WideText, its NUL included.
std::vector<unsigned char> RenameInfo(HANDLE root, const std::vector<wchar_t>& name) {
  std::vector<unsigned char> buffer(offsetof(TRenameInfo, FileName) + name.size() * sizeof(WCHAR), 0);
  TRenameInfo* info = reinterpret_cast<TRenameInfo*>(buffer.data());
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = root;
  // The length counts bytes without the NUL: for "a.txt" (six elements with the NUL) it is 10.
  info->FileNameLength = static_cast<DWORD>((name.size() - 1) * sizeof(WCHAR));
  std::memcpy(info->FileName, name.data(), (name.size() - 1) * sizeof(WCHAR));
  return buffer;
}

}  // namespace

std::vector<wchar_t> WideText(const std::string& text) {
  // This first call only measures; an empty text gives 0, and so an empty result that every caller
  // treats as failure.
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return {};
  // One extra element, already zero, is the NUL that callers count on.
  std::vector<wchar_t> wide(static_cast<size_t>(length) + 1, L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

bool CanRenameOpenFiles() { return SetFileInformation() != nullptr; }

bool RenameOpenFile(HANDLE file, const std::string& target) {
  const SetInfoFn setInfo = SetFileInformation();
  if (setInfo == nullptr || target.empty()) return false;
  const std::vector<wchar_t> name = WideText(target);
  if (name.empty()) return false;
  // A null root makes target a full path rather than a name inside a folder.
  std::vector<unsigned char> info = RenameInfo(nullptr, name);
  // FileRenameInfo in the FILE_INFO_BY_HANDLE_CLASS enumeration.
  const int kFileRenameInfo = 3;
  return setInfo(file, kFileRenameInfo, info.data(), static_cast<DWORD>(info.size())) != 0;
}

HANDLE TOpenFolder::Open(const std::string& folder) {
  // Reopens only after Close or when the folder differs; a failed open is remembered too, so a
  // folder that cannot be opened is not tried again for every file.
  if (!tried_ || folder != path_) {
    Close();
    tried_ = true;
    path_ = folder;
    // A bare drive ("C:") would name the drive's current folder, not its root.
    if (folder.size() > 2 && folder.back() != ':' && folder.back() != '\\')
      handle_.Reset(CreateFileA(folder.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  }
  // The owner's "none" is INVALID_HANDLE_VALUE; it is turned into null, which CreateFileIn and
  // RenameOpenFileIn check for.
  return handle_ ? handle_.Get() : nullptr;
}

void TOpenFolder::Close() {
  handle_.Reset();
  tried_ = false;
  path_.clear();
}

HANDLE CreateFileIn(HANDLE folder, const std::string& name, DWORD access, DWORD share,
                    DWORD disposition) {
  static const NtCreateFileFn create = LookUp<NtCreateFileFn>(Ntdll(), "NtCreateFile");
  const ULONG kFileCreate = 2, kFileOverwriteIf = 5;
  const ULONG kNonDirectory = 0x40, kSynchronousIo = 0x20, kSequentialOnly = 0x4;
  // Only these two dispositions map to native ones (FILE_CREATE, FILE_OVERWRITE_IF); any other
  // leaves 0, so the call fails and the caller falls back to the full path.
  const ULONG how = disposition == CREATE_NEW ? kFileCreate
                    : disposition == CREATE_ALWAYS ? kFileOverwriteIf
                                                   : 0;
  if (create == nullptr || folder == nullptr || how == 0 || !IsLiteralFileName(name))
    return INVALID_HANDLE_VALUE;
  std::vector<wchar_t> wide = WideText(name);
  if (wide.empty()) return INVALID_HANDLE_VALUE;
  UNICODE_STRING text;
  text.Buffer = wide.data();
  // Counts bytes without the NUL; 255 characters at most keeps it well within USHORT.
  text.Length = text.MaximumLength = static_cast<USHORT>((wide.size() - 1) * sizeof(WCHAR));
  OBJECT_ATTRIBUTES attributes;
  // The name is resolved under folder and matched case-insensitively, as the Win32 calls do.
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK io;
  HANDLE file = nullptr;
  // What CreateFileA adds to every request: waiting on the handle and reading attributes.
  const LONG status = create(&file, access | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &attributes, &io,
                             nullptr, FILE_ATTRIBUTE_NORMAL, share, how,
                             kNonDirectory | kSynchronousIo | kSequentialOnly, nullptr, 0);
  // Negative NTSTATUS values are failures; on success file holds the new handle.
  return status >= 0 && file != nullptr ? file : INVALID_HANDLE_VALUE;
}

bool RenameOpenFileIn(HANDLE file, HANDLE folder, const std::string& name) {
  static const NtSetInformationFileFn setInfo =
      LookUp<NtSetInformationFileFn>(Ntdll(), "NtSetInformationFile");
  if (setInfo == nullptr || folder == nullptr || !IsLiteralFileName(name)) return false;
  const std::vector<wchar_t> wide = WideText(name);
  if (wide.empty()) return false;
  // With the folder as root, the new name is resolved inside that folder.
  std::vector<unsigned char> info = RenameInfo(folder, wide);
  IO_STATUS_BLOCK io;
  // FileRenameInformation in the native FILE_INFORMATION_CLASS.
  const ULONG kFileRenameInformation = 10;
  return setInfo(file, &io, info.data(), static_cast<ULONG>(info.size()), kFileRenameInformation) >= 0;
}
