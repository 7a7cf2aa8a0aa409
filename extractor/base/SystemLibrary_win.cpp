// LoadSystemLibrary: see SystemLibrary_win.h.
#include "extractor/base/SystemLibrary_win.h"

#include "extractor/core/Paths.h"

namespace sfx {

// A zero result means the call failed; a result of kMaxPath or more means the folder did not fit
// the buffer.
HMODULE LoadSystemLibrary(const char* name) {
  char path[kMaxPath];
  UINT n = GetSystemDirectoryA(path, kMaxPath);
  if (n == 0 || n >= kMaxPath || !AppendName(path, name)) return nullptr;
  return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace sfx
