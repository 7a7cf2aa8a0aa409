// RestrictDllSearch (see DllSearch_win.h).
#include "setup/base/DllSearch_win.h"

#include <windows.h>

#include "setup/base/Proc_win.h"

void RestrictDllSearch() {
  // Looked up at run time: Windows before 8 (without its update KB2533623) lacks it, and a
  // 32-bit program may run there.
  using SetDirsFn = BOOL(WINAPI*)(DWORD);
  using SetDirFn = BOOL(WINAPI*)(LPCSTR);
  if (const SetDirsFn setDirs = KernelFunction<SetDirsFn>("SetDefaultDllDirectories"))
    setDirs(LOAD_LIBRARY_SEARCH_SYSTEM32);
  // An empty text takes the current folder out of the search order.
  if (const SetDirFn setDir = KernelFunction<SetDirFn>("SetDllDirectoryA")) setDir("");
}
