// Owners of the extractor's Win32 resources: each closes what it holds when it goes out of
// scope or is given something else, so no code of the program closes a handle by hand.
//
// An owner holds one value of its kind or the kind's "none" value (INVALID_HANDLE_VALUE for
// files and searches, null for the rest). Owners move but never copy. They raise nothing:
// whether a resource was obtained is checked with Valid() after the call that made it, and
// failures are reported by the caller as before.
#pragma once

#include <windows.h>

#include <cstdint>

namespace sfx {

template <typename Kind>
class Owner {
 public:
  using Type = typename Kind::Type;

  Owner() = default;
  explicit Owner(Type value) : value_(value) {}
  ~Owner() { Reset(); }
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;
  Owner(Owner&& other) noexcept : value_(other.Release()) {}
  Owner& operator=(Owner&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }

  Type Get() const { return value_; }
  bool Valid() const { return value_ != Kind::None(); }
  // Closes what is held (if anything) and holds `value` instead.
  void Reset(Type value = Kind::None()) {
    if (Valid()) Kind::Close(value_);
    value_ = value;
  }
  // Gives up ownership without closing.
  Type Release() {
    Type value = value_;
    value_ = Kind::None();
    return value;
  }
  // For calls that return the value through a pointer (RegOpenKeyExA): closes what is held
  // and returns where the new value goes.
  Type* Receive() {
    Reset();
    return &value_;
  }

 private:
  Type value_ = Kind::None();
};

struct FileKind {  // CreateFileA
  using Type = HANDLE;
  static Type None() { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) { CloseHandle(h); }
};
struct HandleKind {  // threads, file mappings
  using Type = HANDLE;
  static Type None() { return nullptr; }
  static void Close(Type h) { CloseHandle(h); }
};
struct FindKind {  // FindFirstFileA
  using Type = HANDLE;
  static Type None() { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) { FindClose(h); }
};
struct RegKeyKind {  // RegOpenKeyExA
  using Type = HKEY;
  static Type None() { return nullptr; }
  static void Close(Type key) { RegCloseKey(key); }
};
struct ViewKind {  // MapViewOfFile, read-only
  using Type = const uint8_t*;
  static Type None() { return nullptr; }
  static void Close(Type view) { UnmapViewOfFile(view); }
};
struct HeapKind {  // HeapAlloc on the process heap
  using Type = void*;
  static Type None() { return nullptr; }
  static void Close(Type p) { HeapFree(GetProcessHeap(), 0, p); }
};
struct LocalKind {  // buffers FormatMessageA allocates
  using Type = char*;
  static Type None() { return nullptr; }
  static void Close(Type p) { LocalFree(p); }
};

using FileHandle = Owner<FileKind>;
using Handle = Owner<HandleKind>;
using FindHandle = Owner<FindKind>;
using RegKey = Owner<RegKeyKind>;
using MappedView = Owner<ViewKind>;
using HeapBlock = Owner<HeapKind>;
using LocalText = Owner<LocalKind>;

}  // namespace sfx
