// Output files and folders of the extraction: see Output.h.
#include "extractor/Output_win.h"

#include <cstring>
#include <utility>

#include "extractor/Dialogs_win.h"
#include "extractor/Report_win.h"
#include "extractor/State_win.h"
#include "extractor/core/Messages.h"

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
  if (slash) {
    *slash = '\0';
    if (!CreateFolders(parent, false)) return false;
    *slash = '\\';
  }
  DWORD disposition = CREATE_NEW;
  const char* target = path;
  char temp[kMaxPath];
  while (true) {
    bool retry = false;
    if (IsFolder(GetFileAttributesA(path))) {
      ReportFile(kMsgFileIsDir, 0, path, kSkipCreate, &retry);
      if (retry) continue;
      return false;
    }
    FileHandle file(CreateFileA(target, GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (file.Valid()) {
      g.output = std::move(file);
      std::memcpy(g.output_path, target, std::strlen(target) + 1);
      return true;
    }
    DWORD error = GetLastError();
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

bool WriteOutput(const uint8_t* data, size_t size) {
  if (size == 0) return true;
  ReportArgs a;
  a.file = final_path;
  a.skip_class = kSkipWrite;
  bool retry = false;
  a.retry = &retry;
  LONG high = 0;
  DWORD low;
  while (true) {
    SetLastError(NO_ERROR);
    low = SetFilePointer(g.output.Get(), 0, &high, FILE_CURRENT);
    if (low != INVALID_SET_FILE_POINTER || GetLastError() == NO_ERROR) break;
    a.message = kMsgSeek;
    a.system_error = GetLastError();
    Report(a);
    if (!retry) return false;
  }
  while (true) {
    LONG h = high;
    SetLastError(NO_ERROR);
    DWORD r = SetFilePointer(g.output.Get(), static_cast<LONG>(low), &h, FILE_BEGIN);
    if (r == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
      a.message = kMsgSeek;
      a.system_error = GetLastError();
    } else {
      DWORD written = 0;
      if (WriteFile(g.output.Get(), data, static_cast<DWORD>(size), &written, nullptr) && written == size)
        return true;
      a.message = kMsgWrite;
      a.system_error = GetLastError();
      if (a.system_error == NO_ERROR) a.system_error = ERROR_DISK_FULL;
    }
    Report(a);
    if (!retry) return false;
  }
}

bool FinishOutput(bool complete, uint32_t attributes, const FILETIME* time) {
  if (!g.output.Valid()) return false;
  if (complete && time) SetFileTime(g.output.Get(), time, nullptr, time);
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
    DWORD a = attributes & kFileAttributes;
    SetFileAttributesA(final_path, a ? a : FILE_ATTRIBUTE_NORMAL);
  } else {
    DeleteFileA(g.output_path);
  }
  replacing = false;
  g.output_path[0] = '\0';
  return complete;
}

}  // namespace sfx
