// Output files and folders of the extraction: see Output.h.
#include "extractor/work/Output_win.h"

#include <winternl.h>

#include <cstring>
#include <utility>

#include "extractor/base/Format_win.h"
#include "extractor/base/Handles_win.h"
#include "extractor/base/SystemLibrary_win.h"
#include "extractor/core/Messages.h"
#include "extractor/core/Overwrite.h"
#include "extractor/core/Paths.h"
#include "extractor/work/Report_win.h"
#include "extractor/work/Run_win.h"

namespace sfx {
namespace {

bool IsFolder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Attributes a file may carry from an archive: read-only, hidden, system, archive,
// temporary, not indexed. Anything else (folder, device, ...) is not a file's to set.
constexpr DWORD kFileAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The last folder the output was put in (OutputState::known_folder) is known to exist: the
// entries of an archive come folder by folder, so most files need no look at their folder. A
// folder removed behind the extractor's back shows as a missing path when the file is
// created, and is made again.
//
// That folder is held open (when it could be opened): new files are created in it by their
// bare names, so the system need not look up every folder along the path again for each
// file, the larger part of what a small file's creation costs on some systems. Closed when
// the output moves to another folder and when the extraction ends.
void KnowFolder(OutputState& out, const char* folder) {
  std::memcpy(out.known_folder, folder, std::strlen(folder) + 1);
  out.known_folder_handle.Reset();
  // A bare drive ("C:") would name the drive's current folder, not its root.
  const size_t n = std::strlen(folder);
  if (n > 2 && folder[n - 1] != ':' && folder[n - 1] != '\\')
    out.known_folder_handle.Reset(CreateFileA(folder, FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// Test seam: with PARVANE_TEST_HOLD_WRITE set to a path, the run holds right after the first
// piece it has written of its second file (which then holds part of its data), until a file
// appears at that path (at most 60 seconds) or the cancel question asks the worker to pause
// (it then pauses at its next pause point, right after this piece), so that a test can
// cancel or end the run at a known point. It changes nothing that is written.
void HoldSeam(OutputState& out, const PauseGate& pause) {
  char release[kMaxPath];
  if (++out.files_begun != 2) return;
  DWORD n = GetEnvironmentVariableA("PARVANE_TEST_HOLD_WRITE", release, sizeof release);
  if (n == 0 || n >= sizeof release) return;
  for (int i = 0; i < 1200 && GetFileAttributesA(release) == INVALID_FILE_ATTRIBUTES && !pause.Asked(); ++i)
    Sleep(50);
}

void ForgetFolder(OutputState& out) {
  out.known_folder[0] = '\0';
  out.known_folder_handle.Reset();
}

using NtCreateFileFn = LONG(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                    PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);

// CreateFileA(out.known_folder + "\\" + name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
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

HANDLE CreateInKnownFolder(OutputState& out, const char* name) {
  const NtCreateFileFn create = create_in_folder;
  if (!create || !out.known_folder_handle.Valid() || !IsLiteralName(name)) return INVALID_HANDLE_VALUE;
  WCHAR wide[kMaxPath];
  const int length = MultiByteToWideChar(CP_ACP, 0, name, -1, wide, kMaxPath) - 1;
  if (length <= 0) return INVALID_HANDLE_VALUE;
  UNICODE_STRING text;
  text.Buffer = wide;
  text.Length = text.MaximumLength = static_cast<USHORT>(length * sizeof(WCHAR));
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, out.known_folder_handle.Get(), nullptr);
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

struct ExistingFile {
  const char* path = nullptr;
  uint64_t size = 0;
  FILETIME time{};        // last write, UTC
  DWORD attributes = 0;
};

// The overwrite question for an existing file, or the remembered answer. new_time is UTC.
Overwrite AskOverwrite(Run& run, const ExistingFile& existing, const char* archive_name,
                       uint64_t new_size, const FILETIME& new_time) {
  const bool is_protected = (existing.attributes &
                             (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
  char caption[320];
  DialogCaption(run, MessageText(kMsgOverwriteCaption), caption, sizeof caption);
  char old_info[160];
  char new_info[160];
  FileInfoText(existing.size, existing.time, old_info, sizeof old_info);
  FileInfoText(new_size, new_time, new_info, sizeof new_info);
  OverwriteShown question;
  question.old_info = old_info;
  question.new_info = new_info;
  question.caption = caption;
  question.old_name = existing.path;
  question.new_name = archive_name;
  return DecideOverwrite(run.answers, is_protected, *run.ask, question);
}

}  // namespace

bool CreateFolders(Run& run, const char* path, bool no_skip) {
  size_t len = std::strlen(path);
  if (len <= RootLength(path) || IsFolder(GetFileAttributesA(path))) return true;
  char parent[kMaxPath];
  std::memcpy(parent, path, len + 1);
  char* slash = std::strrchr(parent, '\\');
  if (slash && slash != parent) {
    *slash = '\0';
    if (!CreateFolders(run, parent, no_skip)) return false;
  }
  while (true) {
    bool retry = false;
    DWORD attributes = GetFileAttributesA(path);
    if (IsFolder(attributes)) return true;
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      if (CreateDirectoryA(path, nullptr)) return true;
      DWORD error = GetLastError();
      if (IsFolder(GetFileAttributesA(path))) return true;
      ReportFile(run, kMsgMakeDir, error, path, kSkipCreate, &retry, no_skip);
    } else {
      ReportFile(run, kMsgDirIsFile, 0, path, kSkipCreate, &retry, no_skip);
    }
    if (!retry) return false;
  }
}

bool CreateOutput(Run& run, const char* path, const CdEntry& entry, const FILETIME& time,
                  const char* archive_name) {
  OutputState& out = run.output;
  out.replacing = false;
  std::memcpy(out.final_path, path, std::strlen(path) + 1);
  char parent[kMaxPath];
  std::memcpy(parent, path, std::strlen(path) + 1);
  char* slash = std::strrchr(parent, '\\');
  bool folder_known = false;
  if (slash) {
    *slash = '\0';
    folder_known = std::strcmp(parent, out.known_folder) == 0;
    if (!folder_known) {
      if (!CreateFolders(run, parent, false)) return false;
      KnowFolder(out, parent);
    }
  }
  if (slash && folder_known) {
    FileHandle file(CreateInKnownFolder(out, slash + 1));
    if (file.Valid()) {
      out.file = std::move(file);
      out.position = 0;
      std::memcpy(out.path, path, std::strlen(path) + 1);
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
      out.file = std::move(file);
      out.position = 0;
      std::memcpy(out.path, target, std::strlen(target) + 1);
      return true;
    }
    DWORD error = GetLastError();
    if (error == ERROR_PATH_NOT_FOUND && folder_known) {
      // The folder went away since the last file was put in it.
      folder_known = false;
      ForgetFolder(out);
      if (!CreateFolders(run, parent, false)) return false;
      KnowFolder(out, parent);
      continue;
    }
    if (IsFolder(GetFileAttributesA(path))) {
      ReportFile(run, kMsgFileIsDir, 0, path, kSkipCreate, &retry);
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
        Overwrite answer = AskOverwrite(run, existing, archive_name, entry.uncompressed, time);
        if (answer == Overwrite::kSkip) return false;
        if (answer == Overwrite::kCancel) {
          run.abort.store(1);
          return false;
        }
        // Write beside the existing file; it is replaced once the entry is complete.
        char folder[kMaxPath];
        std::memcpy(folder, path, std::strlen(path) + 1);
        char* cut = std::strrchr(folder, '\\');
        if (cut) *cut = '\0';
        if (!GetTempFileNameA(cut ? folder : ".", "SFX", 0, temp)) {
          ReportFile(run, kMsgCreateFile, GetLastError(), path, kSkipCreate, &retry);
          if (retry) continue;
          return false;
        }
        out.replacing = true;
        target = temp;
        disposition = CREATE_ALWAYS;
        continue;
      }
    }
    ReportFile(run, kMsgCreateFile, error, path, kSkipCreate, &retry);
    if (retry) continue;
    if (out.replacing) DeleteFileA(temp);
    out.replacing = false;
    return false;
  }
}

void CloseOutputFolder(Run& run) { ForgetFolder(run.output); }

bool WriteOutput(Run& run, const uint8_t* data, size_t size) {
  if (size == 0) return true;
  OutputState& out = run.output;
  ReportArgs a;
  a.file = out.final_path;
  a.skip_class = kSkipWrite;
  bool retry = false;
  a.retry = &retry;
  // The file position is where the last write ended; a retry puts it back there first, so
  // that it rewrites the same bytes.
  bool seek = false;
  while (true) {
    LONG high = static_cast<LONG>(out.position >> 32);
    SetLastError(NO_ERROR);
    DWORD r = seek ? SetFilePointer(out.file.Get(), static_cast<LONG>(out.position), &high, FILE_BEGIN) : 0;
    if (seek && r == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
      a.message = kMsgSeek;
      a.system_error = GetLastError();
    } else {
      DWORD written = 0;
      if (WriteFile(out.file.Get(), data, static_cast<DWORD>(size), &written, nullptr) && written == size) {
        out.position += size;
        if (out.position == size) HoldSeam(out, run.pause);  // the first piece of a file
        return true;
      }
      a.message = kMsgWrite;
      a.system_error = GetLastError();
      if (a.system_error == NO_ERROR) a.system_error = ERROR_DISK_FULL;
    }
    Report(run, a);
    if (!retry) return false;
    seek = true;
  }
}

bool FinishOutput(Run& run, bool complete, uint32_t attributes, const FILETIME* time) {
  OutputState& out = run.output;
  if (!out.file.Valid()) return false;
  DWORD a = attributes & kFileAttributes;
  if (!a) a = FILE_ATTRIBUTE_NORMAL;
  // A new file takes its times and attributes before it is closed; a replacement gets its
  // attributes once it has taken the place of the file it replaces.
  bool attributes_set = complete && !out.replacing && SetThroughHandle(out.file.Get(), time, a);
  if (complete && time && !attributes_set) SetFileTime(out.file.Get(), time, nullptr, time);
  out.file.Reset();
  if (complete && out.replacing) {
    // The existing file may be held open by another program: the user can close it and
    // retry. Until the replacement succeeds the existing file keeps its attributes.
    while (true) {
      DWORD old_attributes = GetFileAttributesA(out.final_path);
      if (old_attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesA(out.final_path, FILE_ATTRIBUTE_NORMAL);
      if (MoveFileExA(out.path, out.final_path, MOVEFILE_REPLACE_EXISTING)) break;
      DWORD error = GetLastError();
      if (old_attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesA(out.final_path, old_attributes);
      bool retry = false;
      ReportFile(run, kMsgCreateFile, error, out.final_path, kSkipCreate, &retry);
      if (!retry) {
        complete = false;
        break;
      }
    }
  }
  if (complete) {
    if (!attributes_set) SetFileAttributesA(out.final_path, a);
  } else {
    DeleteFileA(out.path);
  }
  out.replacing = false;
  out.path[0] = '\0';
  return complete;
}

}  // namespace sfx
