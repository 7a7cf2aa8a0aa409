// An open registry key that closes itself (Windows only). Used by the registry entries and
// the file associations; no code closes a key by hand.
#pragma once

#include <windows.h>

class TRegKey {
 public:
  TRegKey() = default;
  ~TRegKey() { Reset(); }
  TRegKey(const TRegKey&) = delete;
  TRegKey& operator=(const TRegKey&) = delete;

  // Creates (or opens) root\subKey for reading and writing; created tells which.
  LONG Create(HKEY root, const char* subKey, bool& created) {
    Reset();
    DWORD disposition = 0;
    const LONG rc = RegCreateKeyExA(root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_READ | KEY_WRITE, nullptr, &key_, &disposition);
    if (rc != ERROR_SUCCESS) key_ = nullptr;
    created = rc == ERROR_SUCCESS && disposition == REG_CREATED_NEW_KEY;
    return rc;
  }
  LONG Open(HKEY root, const char* subKey, REGSAM access) {
    Reset();
    const LONG rc = RegOpenKeyExA(root, subKey, 0, access, &key_);
    if (rc != ERROR_SUCCESS) key_ = nullptr;
    return rc;
  }
  void Reset() {
    if (key_ != nullptr) RegCloseKey(key_);
    key_ = nullptr;
  }
  HKEY Get() const { return key_; }
  explicit operator bool() const { return key_ != nullptr; }

 private:
  HKEY key_ = nullptr;
};
