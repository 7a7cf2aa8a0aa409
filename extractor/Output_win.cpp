// Output files and folders of the extraction: see Output.h.
#include "extractor/Output_win.h"

#include <winternl.h>

#include <cstring>
#include <utility>

#include "extractor/Dialogs_win.h"
#include "extractor/Handles_win.h"
#include "extractor/Report_win.h"
#include "extractor/State_win.h"
#include "extractor/SystemLibrary_win.h"
#include "extractor/core/Messages.h"
#include "extractor/core/Paths.h"

namespace sfx {
namespace {

bool replacing = false;            // g.output is a temporary file that replaces final_path
char final_path[kMaxPath] = {};    // the entry's path

bool IsFolder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Attributes a file may carry from an archive: read-only, hidden, system, archive,
// temporary, not indexed. Anything else (folder, device, ...) is not a file's to set.
constexpr DWORD kFileAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The last folder the output was put in, known to exist: the entries of an archive come
// folder by folder, so most files need no look at their folder. A folder removed behind the
// extractor's back shows as a missing path when the file is created, and is made again.
char known_folder[kMaxPath] = {};

// known_folder held open (when it could be opened): new files are created in it by their
// bare names, so the system need not look up every folder along the path again for each
// file, the larger part of what a small file's creation costs on some systems. Closed when
// the output moves to another folder and when the extraction ends.
FileHandle known_folder_handle;

void KnowFolder(const char* folder) {
  std::memcpy(known_folder, folder, std::strlen(folder) + 1);
  known_folder_handle.Reset();
  // A bare drive ("C:") would name the drive's current folder, not its root.
  const size_t n = std::strlen(folder);
  if (n > 2 && folder[n - 1] != ':' && folder[n - 1] != '\\')
    known_folder_handle.Reset(CreateFileA(folder, FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// Test seam: with PARVANE_TEST_HOLD_WRITE set to a path, the run holds right after the first
// piece it has written of its second file (which then holds part of its data), until a file
// appears at that path (at most 60 seconds), so that a test can cancel or end the run at a
// known point. The held worker can be suspended and its abort flag set as anywhere else; it
// changes nothing that is written.
void HoldSeam() {
  static int files = 0;
  char release[kMaxPath];
  if (++files != 2) return;
  DWORD n = GetEnvironmentVariableA("PARVANE_TEST_HOLD_WRITE", release, sizeof release);
  if (n == 0 || n >= sizeof release) return;
  for (int i = 0; i < 1200 && GetFileAttributesA(release) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
}

void ForgetFolder() {
  known_folder[0] = '\0';
  known_folder_handle.Reset();
}

using NtCreateFileFn = LONG(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                    PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);

// CreateFileA(known_folder + "\\" + name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
// FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr) through the folder's handle,
// for a name the system takes literally. An invalid handle on any failure: the caller then
// asks by the full path, which gives the system's own answer.
// Looked up once at start-up: a function-local static would need the C++ library's guard for
// its first use, which brings its exception machinery into a program that has none.
const NtCreateFileFn create_in_folder = [] {
  NtCreateFileFn f = nullptr;
  EntryPoint(GetModuleHandleA("ntdll.dll"), "NtCreateFile", &f);
  return f;
}();

HANDLE CreateInKnownFolder(const char* name) {
  const NtCreateFileFn create = create_in_folder;
  if (!create || !known_folder_handle.Valid() || !IsLiteralName(name)) return INVALID_HANDLE_VALUE;
  WCHAR wide[kMaxPath];
  const int length = MultiByteToWideChar(CP_ACP, 0, name, -1, wide, kMaxPath) - 1;
  if (length <= 0) return INVALID_HANDLE_VALUE;
  UNICODE_STRING text;
  text.Buffer = wide;
  text.Length = text.MaximumLength = static_cast<USHORT>(length * sizeof(WCHAR));
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, known_folder_handle.Get(), nullptr);
  IO_STATUS_BLOCK io;
  HANDLE file = nullptr;
  const ULONG kFileCreate = 2;
  const ULONG kNonDirectory = 0x40, kSynchronousIo = 0x20, kSequentialOnly = 0x4;
  // CreateFileA adds the rights to wait on the handle and to read the attributes.
  const LONG status = create(&file, GENERIC_WRITE | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &attributes, &io,
                             nullptr, FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ, kFileCreate,
                             kNonDirectory | kSynchronousIo | kSequentialOnly, nullptr, 0);
  return status >= 0 && file ? file : INVALID_HANDLE_VALUE;
}

uint64_t output_position = 0;      // where the next write goes in g.output

// Times and attributes of the output through its own handle (Vista and later): one call
// instead of opening the file again by its name after it is closed. The layout is the
// system's FILE_BASIC_INFO; a time of 0 is left as it is.
struct BasicInfo {
  LARGE_INTEGER creation;
  LARGE_INTEGER access;
  LARGE_INTEGER write;
  LARGE_INTEGER change;
  DWORD attributes;
};
constexpr int kFileBasicInfo = 0;
using SetInfoByHandle = BOOL(WINAPI*)(HANDLE, int, void*, DWORD);

// Looked up once at start-up, as create_in_folder.
const SetInfoByHandle set_info_by_handle = [] {
  SetInfoByHandle f = nullptr;
  EntryPoint(GetModuleHandleA("kernel32.dll"), "SetFileInformationByHandle", &f);
  return f;
}();

SetInfoByHandle SetInfoFunction() { return set_info_by_handle; }

LARGE_INTEGER Large(const FILETIME* time) {
  LARGE_INTEGER v;
  v.QuadPart = time ? (static_cast<LONGLONG>(time->dwHighDateTime) << 32 | time->dwLowDateTime) : 0;
  return v;
}

// True when the handle took the times (when given) and the attributes.
bool SetThroughHandle(HANDLE file, const FILETIME* time, DWORD attributes) {
  SetInfoByHandle set = SetInfoFunction();
  if (!set) return false;
  BasicInfo info;
  info.creation = Large(time);
  info.access = Large(nullptr);
  info.write = Large(time);
  info.change = Large(nullptr);
  info.attributes = attributes;
  return set(file, kFileBasicInfo, &info, sizeof info) != 0;
}

}  // namespace

bool CreateFolders(const char* path, bool no_skip) {
  size_t len = std::strlen(path);
  if (len <= RootLength(path) || IsFolder(GetFileAttributesA(path))) return true;
  char parent[kMaxPath];
  std::memcpy(parent, path, len + 1);
  char* slash = std::strrchr(parent, '\\');
  if (slash && slash != parent) {
    *slash = '\0';
    if (!CreateFolders(parent, no_skip)) return false;
  }
  while (true) {
    bool retry = false;
    DWORD attributes = GetFileAttributesA(path);
    if (IsFolder(attributes)) return true;
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      if (CreateDirectoryA(path, nullptr)) return true;
      DWORD error = GetLastError();
      if (IsFolder(GetFileAttributesA(path))) return true;
      ReportFile(kMsgMakeDir, error, path, kSkipCreate, &retry, no_skip);
    } else {
      ReportFile(kMsgDirIsFile, 0, path, kSkipCreate, &retry, no_skip);
    }
    if (!retry) return false;
  }
}

bool CreateOutput(const char* path, const CdEntry& entry, const FILETIME& time,
                  const char* archive_name) {
  replacing = false;
  std::memcpy(final_path, path, std::strlen(path) + 1);
  char parent[kMaxPath];
  std::memcpy(parent, path, std::strlen(path) + 1);
  char* slash = std::strrchr(parent, '\\');
  bool folder_known = false;
  if (slash) {
    *slash = '\0';
    folder_known = std::strcmp(parent, known_folder) == 0;
    if (!folder_known) {
      if (!CreateFolders(parent, false)) return false;
      KnowFolder(parent);
    }
  }
  if (slash && folder_known) {
    FileHandle file(CreateInKnownFolder(slash + 1));
    if (file.Valid()) {
      g.output = std::move(file);
      output_position = 0;
      std::memcpy(g.output_path, path, std::strlen(path) + 1);
      return true;
    }
  }
  DWORD disposition = CREATE_NEW;
  const char* target = path;
  char temp[kMaxPath];
  while (true) {
    bool retry = false;
    FileHandle file(CreateFileA(target, GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (file.Valid()) {
      g.output = std::move(file);
      output_position = 0;
      std::memcpy(g.output_path, target, std::strlen(target) + 1);
      return true;
    }
    DWORD error = GetLastError();
    if (error == ERROR_PATH_NOT_FOUND && folder_known) {
      // The folder went away since the last file was put in it.
      folder_known = false;
      ForgetFolder();
      if (!CreateFolders(parent, false)) return false;
      KnowFolder(parent);
      continue;
    }
    if (IsFolder(GetFileAttributesA(path))) {
      ReportFile(kMsgFileIsDir, 0, path, kSkipCreate, &retry);
      if (retry) continue;
      return false;
    }
    // Some systems answer "access denied" instead of "exists" for a read-only file.
    DWORD present = GetFileAttributesA(path);
    bool exists = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
                  (error == ERROR_ACCESS_DENIED && present != INVALID_FILE_ATTRIBUTES &&
                   !(present & FILE_ATTRIBUTE_DIRECTORY));
    if (disposition == CREATE_NEW && exists) {
      FileHandle old(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
      if (old.Valid()) {
        ExistingFile existing;
        existing.path = path;
        GetFileTime(old.Get(), nullptr, nullptr, &existing.time);
        DWORD high = 0;
        DWORD low = GetFileSize(old.Get(), &high);
        existing.size = (static_cast<uint64_t>(high) << 32) | low;
        old.Reset();
        existing.attributes = GetFileAttributesA(path);
        if (existing.attributes == INVALID_FILE_ATTRIBUTES) existing.attributes = 0;
        OverwriteAnswer answer = AskOverwrite(existing, archive_name, entry.uncompressed, time);
        if (answer == OverwriteAnswer::kSkip) return false;
        if (answer == OverwriteAnswer::kCancel) {
          g.abort.store(1);
          return false;
        }
        // Write beside the existing file; it is replaced once the entry is complete.
        char folder[kMaxPath];
        std::memcpy(folder, path, std::strlen(path) + 1);
        char* cut = std::strrchr(folder, '\\');
        if (cut) *cut = '\0';
        if (!GetTempFileNameA(cut ? folder : ".", "SFX", 0, temp)) {
          ReportFile(kMsgCreateFile, GetLastError(), path, kSkipCreate, &retry);
          if (retry) continue;
          return false;
        }
        replacing = true;
        target = temp;
        disposition = CREATE_ALWAYS;
        continue;
      }
    }
    ReportFile(kMsgCreateFile, error, path, kSkipCreate, &retry);
    if (retry) continue;
    if (replacing) DeleteFileA(temp);
    replacing = false;
    return false;
  }
}

void CloseOutputFolder() { ForgetFolder(); }

bool WriteOutput(const uint8_t* data, size_t size) {
  if (size == 0) return true;
  ReportArgs a;
  a.file = final_path;
  a.skip_class = kSkipWrite;
  bool retry = false;
  a.retry = &retry;
  // The file position is where the last write ended; a retry puts it back there first, so
  // that it rewrites the same bytes.
  bool seek = false;
  while (true) {
    LONG high = static_cast<LONG>(output_position >> 32);
    SetLastError(NO_ERROR);
    DWORD r = seek ? SetFilePointer(g.output.Get(), static_cast<LONG>(output_position), &high, FILE_BEGIN) : 0;
    if (seek && r == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
      a.message = kMsgSeek;
      a.system_error = GetLastError();
    } else {
      DWORD written = 0;
      if (WriteFile(g.output.Get(), data, static_cast<DWORD>(size), &written, nullptr) && written == size) {
        output_position += size;
        if (output_position == size) HoldSeam();  // the first piece of a file
        return true;
      }
      a.message = kMsgWrite;
      a.system_error = GetLastError();
      if (a.system_error == NO_ERROR) a.system_error = ERROR_DISK_FULL;
    }
    Report(a);
    if (!retry) return false;
    seek = true;
  }
}

bool FinishOutput(bool complete, uint32_t attributes, const FILETIME* time) {
  if (!g.output.Valid()) return false;
  DWORD a = attributes & kFileAttributes;
  if (!a) a = FILE_ATTRIBUTE_NORMAL;
  // A new file takes its times and attributes before it is closed; a replacement gets its
  // attributes once it has taken the place of the file it replaces.
  bool attributes_set = complete && !replacing && SetThroughHandle(g.output.Get(), time, a);
  if (complete && time && !attributes_set) SetFileTime(g.output.Get(), time, nullptr, time);
  g.output.Reset();
  if (complete && replacing) {
    // The existing file may be held open by another program: the user can close it and
    // retry. Until the replacement succeeds the existing file keeps its attributes.
    while (true) {
      DWORD old_attributes = GetFileAttributesA(final_path);
      if (old_attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesA(final_path, FILE_ATTRIBUTE_NORMAL);
      if (MoveFileExA(g.output_path, final_path, MOVEFILE_REPLACE_EXISTING)) break;
      DWORD error = GetLastError();
      if (old_attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesA(final_path, old_attributes);
      bool retry = false;
      ReportFile(kMsgCreateFile, error, final_path, kSkipCreate, &retry);
      if (!retry) {
        complete = false;
        break;
      }
    }
  }
  if (complete) {
    if (!attributes_set) SetFileAttributesA(final_path, a);
  } else {
    DeleteFileA(g.output_path);
  }
  replacing = false;
  g.output_path[0] = '\0';
  return complete;
}

}  // namespace sfx
