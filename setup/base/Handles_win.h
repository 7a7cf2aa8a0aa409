// Owners of Win32 resources: kernel handles, folder searches, registry keys, GDI objects,
// mapped views, COM interfaces and COM on a thread. Every resource setup opens is held by
// one of these from the call that opens it; business code never closes anything by hand.
//
// A THandleOwner<Traits> holds one value of Traits::Type; Traits says which value means
// "none" and how a value is released (true when releasing succeeded). Owners move, never
// copy. Reset releases the old value and takes a new one; Release gives the value up without
// closing it; Close releases it now and tells whether that worked (a file's last write can
// fail only there).
#pragma once

#include <windows.h>
#include <objbase.h>  // COM (TComScope); WIN32_LEAN_AND_MEAN leaves it out of windows.h

#include <utility>

template <typename Traits>
class THandleOwner {
 public:
  using Type = typename Traits::Type;

  THandleOwner() = default;
  explicit THandleOwner(Type value) : value_(value) {}
  ~THandleOwner() { Reset(); }
  THandleOwner(const THandleOwner&) = delete;
  THandleOwner& operator=(const THandleOwner&) = delete;
  THandleOwner(THandleOwner&& other) noexcept : value_(other.Release()) {}
  THandleOwner& operator=(THandleOwner&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }

  void Reset(Type value = Traits::None()) {
    if (value_ != Traits::None()) Traits::Close(value_);
    value_ = value;
  }
  Type Release() { return std::exchange(value_, Traits::None()); }
  bool Close() { return Valid() ? Traits::Close(Release()) : true; }
  Type Get() const { return value_; }
  // For functions that return the value through a pointer; whatever was held is released.
  Type* Receive() {
    Reset();
    return &value_;
  }
  bool Valid() const { return value_ != Traits::None(); }
  explicit operator bool() const { return Valid(); }

 private:
  Type value_ = Traits::None();
};

// CreateFile and CreateFileMapping's failure values differ (INVALID_HANDLE_VALUE and null);
// both count as "none" for a file: a null file handle is never valid either.
struct TFileTraits {
  using Type = HANDLE;
  static Type None() { return INVALID_HANDLE_VALUE; }
  static bool Close(Type h) { return h == nullptr || CloseHandle(h) != FALSE; }
};
// Processes, threads, events, mappings, tokens: null when there is none.
struct TKernelTraits {
  using Type = HANDLE;
  static Type None() { return nullptr; }
  static bool Close(Type h) { return CloseHandle(h) != FALSE; }
};
struct TFindTraits {
  using Type = HANDLE;
  static Type None() { return INVALID_HANDLE_VALUE; }
  static bool Close(Type h) { return FindClose(h) != FALSE; }
};
struct TRegKeyTraits {
  using Type = HKEY;
  static Type None() { return nullptr; }
  static bool Close(Type h) { return RegCloseKey(h) == ERROR_SUCCESS; }
};
struct TGdiTraits {
  using Type = HGDIOBJ;
  static Type None() { return nullptr; }
  static bool Close(Type h) { return DeleteObject(h) != FALSE; }
};
struct TViewTraits {
  using Type = const void*;
  static Type None() { return nullptr; }
  static bool Close(Type p) { return UnmapViewOfFile(p) != FALSE; }
};
struct TModuleTraits {
  using Type = HMODULE;
  static Type None() { return nullptr; }
  static bool Close(Type h) { return FreeLibrary(h) != FALSE; }
};

using TFileHandle = THandleOwner<TFileTraits>;      // CreateFileA
using THandle = THandleOwner<TKernelTraits>;        // processes, threads, mappings, tokens
using TFindHandle = THandleOwner<TFindTraits>;      // FindFirstFileA
using TRegKeyHandle = THandleOwner<TRegKeyTraits>;  // RegOpenKeyExA, RegCreateKeyExA
using TGdiObject = THandleOwner<TGdiTraits>;        // fonts, brushes, pens, bitmaps
using TMappedView = THandleOwner<TViewTraits>;      // MapViewOfFile
using TModule = THandleOwner<TModuleTraits>;        // LoadLibraryExA

// COM initialised on this thread for the owner's lifetime (apartment-threaded).
class TComScope {
 public:
  TComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~TComScope() {
    if (SUCCEEDED(result_)) CoUninitialize();  // S_FALSE needs its balance too
  }
  TComScope(const TComScope&) = delete;
  TComScope& operator=(const TComScope&) = delete;
  HRESULT Result() const { return result_; }

 private:
  HRESULT result_;
};

// One COM interface pointer, released with its owner.
template <typename T>
class TComPtr {
 public:
  TComPtr() = default;
  ~TComPtr() { Reset(); }
  TComPtr(const TComPtr&) = delete;
  TComPtr& operator=(const TComPtr&) = delete;
  TComPtr(TComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  T* operator->() const { return ptr_; }
  T* Get() const { return ptr_; }
  void Reset() {
    if (ptr_ != nullptr) ptr_->Release();
    ptr_ = nullptr;
  }
  void** Receive() {
    Reset();
    return reinterpret_cast<void**>(&ptr_);
  }
  explicit operator bool() const { return ptr_ != nullptr; }

 private:
  T* ptr_ = nullptr;
};
