// What the extractor's Windows tests share: their working folder and its clean-up, and
// self-extracting files in memory, whose program part is the least of a 64-bit Windows image
// that the extractor's header search accepts (0x400 bytes); the tests append the header and
// the archive they need.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tools/parvane/Bytes.h"

namespace sfxtest {

using parvane::Put16;
using parvane::Put32;

// The test's current folder, its scratch space.
inline std::string Folder() {
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, cwd);
  return cwd;
}

inline bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A file of these bytes, made or written over.
inline void WriteBytes(const std::string& path, const std::string& data) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n;
  WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &n, nullptr);
  CloseHandle(h);
}

// Removes a folder with everything in it, read-only files too (what an earlier run left).
inline void RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA item;
  HANDLE find = FindFirstFileA((path + "\\*").c_str(), &item);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = item.cFileName;
      if (name == "." || name == "..") continue;
      const std::string child = path + "\\" + name;
      SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (item.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(child);
      } else {
        DeleteFileA(child.c_str());
      }
    } while (FindNextFileA(find, &item));
    FindClose(find);
  }
  RemoveDirectoryA(path.c_str());
}

// "MZ" and a PE header with one section.
inline std::vector<uint8_t> ProgramImage() {
  std::vector<uint8_t> b(0x400, 0);
  b[0] = 'M';
  b[1] = 'Z';
  Put32(b, 0x3C, 0x80);
  std::memcpy(&b[0x80], "PE\0\0", 4);
  Put16(b, 0x86, 1);                 // one section
  Put16(b, 0x94, 240);               // optional header size
  Put16(b, 0x98, 0x20B);             // PE32+
  Put32(b, 0x98 + 60, 0x200);        // size of headers
  Put32(b, 0x98 + 240 + 16, 0x200);  // the section's raw size
  return b;
}

}  // namespace sfxtest
