// Temporary folders: see TempFolder_win.h.
//
// The folder is made where others may write too (the system's temporary folder). Between
// the unique name and the folder's creation another program could create that name first,
// as a folder or as a link to somewhere else; after the creation it could swap the folder
// for a link. Writing into such a folder, or deleting its content at the end, would write or
// delete outside what this run made. So: CreateDirectory must create the folder itself
// (an existing name fails and another name is tried), the new folder is opened as it is (a
// link is not followed) and must be a plain folder, and that handle is kept without delete
// sharing, so the folder can be neither removed nor renamed while the run uses it.
#include "extractor/work/TempFolder_win.h"

#include <windows.h>

#include <cstring>
#include <utility>

#include "extractor/core/Messages.h"
#include "extractor/work/Report_win.h"
#include "extractor/work/Run_win.h"

namespace sfx {
namespace {

constexpr int kNameAttempts = 100;  // names tried before the creation counts as failed

// Test seam: with PARVANE_TEST_TEMP_RACE set, the run waits after its first unique name, while
// the placeholder file the system made for it is still there (at most 60 seconds), so that a
// test can take the name in the meantime. It changes nothing else.
void RaceSeam(TempHold& temp, const char* name) {
  char value[8];
  if (temp.race_waited || !GetEnvironmentVariableA("PARVANE_TEST_TEMP_RACE", value, sizeof value)) return;
  temp.race_waited = true;
  for (int i = 0; i < 1200; ++i) {
    DWORD attributes = GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    Sleep(50);
  }
}

// The folder itself (a link is opened as the link), shared for everything but deletion.
HANDLE OpenFolder(const char* path, DWORD share) {
  return CreateFileA(path, FILE_READ_ATTRIBUTES, share, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool PlainFolder(HANDLE folder, BY_HANDLE_FILE_INFORMATION* info) {
  return GetFileInformationByHandle(folder, info) &&
         (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(info->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Whether the folder now at `path` (opened as `now`) is the one held.
bool SameFolder(const TempHold& temp, HANDLE now) {
  BY_HANDLE_FILE_INFORMATION info;
  return PlainFolder(now, &info) && info.dwVolumeSerialNumber == temp.info.dwVolumeSerialNumber &&
         info.nFileIndexHigh == temp.info.nFileIndexHigh && info.nFileIndexLow == temp.info.nFileIndexLow;
}

}  // namespace

int MakeTempFolder(Run& run, const char* base, char* out) {
  TempHold& temp = run.temp;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    char name[kMaxPath];
    if (!GetTempFileNameA(base, "SFX", 0, name)) {
      ReportBox(run, kMsgTempName, GetLastError());
      return 1;
    }
    RaceSeam(temp, name);
    if (!DeleteFileA(name)) {
      DWORD error = GetLastError();
      // Not the placeholder any more: a folder (or a link) took the name in the meantime.
      DWORD now = GetFileAttributesA(name);
      if (now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_DIRECTORY)) continue;
      ReportBox(run, kMsgTempDelete, error);
      return 1;
    }
    if (!CreateDirectoryA(name, nullptr)) {
      DWORD error = GetLastError();
      if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) continue;  // taken
      ReportBox(run, kMsgTempFolder, error);
      return 1;
    }
    FileHandle folder(OpenFolder(name, FILE_SHARE_READ | FILE_SHARE_WRITE));
    BY_HANDLE_FILE_INFORMATION info;
    // Not the plain folder just made (swapped already): it is not ours to use or delete.
    if (!folder.Valid() || !PlainFolder(folder.Get(), &info)) continue;
    temp.handle = std::move(folder);
    temp.info = info;
    std::memcpy(temp.path, name, kMaxPath);
    std::memcpy(out, name, kMaxPath);
    return 0;
  }
  ReportBox(run, kMsgTempFolder, ERROR_ALREADY_EXISTS);
  return 1;
}

const char* TempFolderMade(const Run& run) { return run.temp.path[0] ? run.temp.path : nullptr; }

bool IsOurTempFolder(const Run& run, const char* path) {
  if (!run.temp.path[0]) return true;
  FileHandle now(OpenFolder(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
  return now.Valid() && SameFolder(run.temp, now.Get());
}

void ReleaseTempFolder(Run& run) { run.temp.handle.Reset(); }

bool HoldTempFolderAgain(Run& run, const char* path) {
  if (!run.temp.path[0]) return true;
  run.temp.handle.Reset();
  FileHandle now(OpenFolder(path, FILE_SHARE_READ | FILE_SHARE_WRITE));
  if (!now.Valid() || !SameFolder(run.temp, now.Get())) return false;
  run.temp.handle = std::move(now);
  return true;
}

}  // namespace sfx
