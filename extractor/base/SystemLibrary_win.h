// Libraries the extractor loads at run time: only from the system folder, by full path, so
// that nothing is ever taken from the program's folder or the current one; and entry points
// that older systems may lack, looked up when needed.
#pragma once

#include <windows.h>

#include <cstring>

namespace sfx {

// A library of the system folder, by its full path; the libraries it needs in turn are
// looked for from the system folder on, too. Null when it cannot be loaded.
HMODULE LoadSystemLibrary(const char* name);

// Takes a library's entry point through a data pointer: no cast between function types.
// False, with `out` untouched, when the library or the entry point is missing.
template <typename Function>
bool EntryPoint(HMODULE library, const char* name, Function* out) {
  FARPROC p = library ? GetProcAddress(library, name) : nullptr;
  if (!p) return false;
  static_assert(sizeof *out == sizeof p, "entry points and function pointers differ in size");
  std::memcpy(out, &p, sizeof *out);
  return true;
}

}  // namespace sfx
