// Helpers of the system-integration tests under wine: the test's own folder, a fresh
// scratch folder, recursive clean-up of folders and registry keys, and reading the log.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>

namespace systest {

// The folder the test program runs in (its ctest working folder), no trailing backslash.
inline std::string WorkDir() {
  char buffer[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, buffer);
  return buffer;
}

// The folder that holds the test program (and the helper programs built beside it).
inline std::string ProgramDir() {
  char buffer[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  std::string path(buffer);
  return path.substr(0, path.find_last_of('\\'));
}

// Paths compared as Windows compares them (without regard to case).
inline bool SameTextA(const std::string& a, const std::string& b) {
  return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

inline bool FileExists(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

inline bool FolderExists(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Deletes a folder with everything in it; a missing folder is fine.
inline void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = data.cFileName;
      if (name == "." || name == "..") continue;
      const std::string path = folder + "\\" + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(find, &data));
    FindClose(find);
  }
  RemoveDirectoryA(folder.c_str());
}

// A fresh empty folder under the test's working folder.
inline std::string FreshFolder(const std::string& name) {
  const std::string folder = WorkDir() + "\\" + name;
  RemoveTree(folder);
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

inline void WriteFile(const std::string& path, const std::string& text) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(h);
}

inline std::string ReadFile(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::string();
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(h);
  return text;
}

// Deletes root\key with all its sub-keys; a missing key is fine.
inline void DeleteKeyTree(HKEY root, const std::string& key) {
  HKEY h = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ | KEY_WRITE, &h) == ERROR_SUCCESS) {
    char name[256];
    for (;;) {
      DWORD size = sizeof name;
      if (RegEnumKeyExA(h, 0, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      DeleteKeyTree(h, name);
    }
    RegCloseKey(h);
  }
  RegDeleteKeyA(root, key.c_str());
}

inline bool KeyExists(HKEY root, const std::string& key) {
  HKEY h = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

// A string value (empty name: the default value); "<missing>" when absent.
inline std::string ReadStringValue(HKEY root, const std::string& key, const std::string& name) {
  HKEY h = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return "<missing>";
  char buffer[1024] = {};
  DWORD size = sizeof buffer - 1, type = 0;
  const LONG rc = RegQueryValueExA(h, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(h);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return "<missing>";
  return buffer;
}

// The value of key in section of the log at path ("<missing>" when absent), read with the
// platform's INI functions as the uninstaller reads it.
inline std::string LogValue(const std::string& path, const std::string& section, const std::string& key) {
  char buffer[1024] = {};
  GetPrivateProfileStringA(section.c_str(), key.c_str(), "<missing>", buffer, sizeof buffer, path.c_str());
  return buffer;
}

// The keys of a log section in file order, as "Key=Value" lines joined by '|'.
inline std::string LogSection(const std::string& path, const std::string& section) {
  char buffer[8192] = {};
  const DWORD n = GetPrivateProfileSectionA(section.c_str(), buffer, sizeof buffer, path.c_str());
  std::string joined;
  for (DWORD i = 0; i < n; i += static_cast<DWORD>(std::strlen(buffer + i)) + 1) {
    if (!joined.empty()) joined += "|";
    joined += buffer + i;
  }
  return joined;
}

}  // namespace systest
