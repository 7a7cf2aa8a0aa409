// Launch and clean-up. Running the header's command and relaunching a volume set from a
// temporary copy are not part of this program yet: such a run stops with a clear message
// and exit code 1 instead of doing half the work. Deleting a temporary folder is complete.
#include "extractor/Launch_win.h"

#include <windows.h>

#include <cstring>

#include "extractor/Report_win.h"
#include "extractor/State_win.h"
#include "extractor/core/Messages.h"

namespace sfx {
namespace {

void ClearProtection(const char* path, DWORD attributes) {
  if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
    SetFileAttributesA(path, FILE_ATTRIBUTE_ARCHIVE);
}

// Empties a folder recursively. Paths that would not fit are left alone.
void EmptyFolder(const char* folder) {
  char pattern[kMaxPath];
  std::memcpy(pattern, folder, kMaxPath);
  if (!AppendName(pattern, "*.*")) return;
  WIN32_FIND_DATAA item;
  FindHandle find(FindFirstFileA(pattern, &item));
  if (!find.Valid()) return;
  do {
    if (std::strcmp(item.cFileName, ".") == 0 || std::strcmp(item.cFileName, "..") == 0) continue;
    char path[kMaxPath];
    std::memcpy(path, folder, kMaxPath);
    if (!AppendName(path, item.cFileName)) continue;
    ClearProtection(path, item.dwFileAttributes);
    if ((item.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !(item.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      // A junction inside the folder is removed as a link; what it points to stays.
      EmptyFolder(path);
      RemoveDirectoryA(path);
    } else if (item.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      RemoveDirectoryA(path);
    } else {
      DeleteFileA(path);
    }
  } while (FindNextFileA(find.Get(), &item));
}

}  // namespace

int RunCommand() {
  ReportBox(kMsgCommand, ERROR_NOT_SUPPORTED);
  return 1;
}

void DeleteTempFolder() {
  if (!g.destination || !g.destination[0]) return;
  EmptyFolder(g.destination);
  if (RemoveDirectoryA(g.destination)) return;
  // The folder may be the current directory.
  char system[kMaxPath];
  UINT n = GetSystemDirectoryA(system, kMaxPath);
  if (n && n < kMaxPath) SetCurrentDirectoryA(system);
  DWORD attributes = GetFileAttributesA(g.destination);
  if (attributes != INVALID_FILE_ATTRIBUTES) ClearProtection(g.destination, attributes);
  RemoveDirectoryA(g.destination);
}

}  // namespace sfx
