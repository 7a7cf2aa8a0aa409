// Functions of a loaded module looked up at run time, for what older Windows lacks.
#pragma once

#include <windows.h>

#include <cstring>

// The function name of module as type Fn; null when the module or the function is missing.
// GetProcAddress gives a generic pointer; copying its bytes into the typed pointer avoids a
// cast between function-pointer types.
template <typename Fn>
Fn LookUp(HMODULE module, const char* name) {
  Fn fn = nullptr;
  const FARPROC p = module != nullptr ? GetProcAddress(module, name) : nullptr;
  static_assert(sizeof fn == sizeof p, "function pointers differ in size");
  if (p != nullptr) std::memcpy(&fn, &p, sizeof fn);
  return fn;
}

// The same from kernel32, which every process has loaded.
template <typename Fn>
Fn KernelFunction(const char* name) {
  return LookUp<Fn>(GetModuleHandleA("kernel32.dll"), name);
}
