// RestrictDllSearch (see DllSearch_win.h).
#include "setup/base/DllSearch_win.h"

#include <windows.h>

#include <cstring>

void RestrictDllSearch() {
  // Looked up at run time: Windows before 8 (without its update KB2533623) lacks it, and a
  // 32-bit program may run there.
  using SetDirsFn = BOOL(WINAPI*)(DWORD);
  using SetDirFn = BOOL(WINAPI*)(LPCSTR);
  const HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (kernel == nullptr) return;
  const FARPROC setDirs = GetProcAddress(kernel, "SetDefaultDllDirectories");
  const FARPROC setDir = GetProcAddress(kernel, "SetDllDirectoryA");
  if (setDirs != nullptr) {
    SetDirsFn fn = nullptr;
    static_assert(sizeof fn == sizeof setDirs, "function pointers differ in size");
    std::memcpy(&fn, &setDirs, sizeof fn);
    fn(LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
  if (setDir != nullptr) {
    // An empty text takes the current folder out of the search order.
    SetDirFn fn = nullptr;
    std::memcpy(&fn, &setDir, sizeof fn);
    fn("");
  }
}
