// Snapshots of what an installation touches, for the uninstaller's tests under wine64: a
// folder tree with every file's content, and registry keys with their values. Each entry is
// named by a label the caller chooses followed by its path, so snapshots of several places
// fit into one map and two snapshots compare entry by entry.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/win/setup_install_support.h"

namespace snapshot {

using TSnapshot = std::map<std::string, std::string>;

// The user's program groups' folder (the Start menu's Programs).
inline std::string ProgramsFolder() {
  char path[MAX_PATH] = {0};
  SHGetSpecialFolderPathA(nullptr, path, CSIDL_PROGRAMS, FALSE);
  return path;
}

// Every key at and below root\path with its values, as label + path ("key") and label + path
// + "|" + value name (type and data), down to depth levels; at depth 0 only the names of the
// keys right under path. An empty path is the root itself, named label without its last
// character (label "HKCU\\" names it "HKCU"). A key named skip (relative to root) is passed by.
inline void DumpKey(HKEY root, const std::string& path, int depth, const std::string& label,
                    TSnapshot& out, const char* skip = nullptr) {
  HKEY key;
  if (RegOpenKeyExA(root, path.empty() ? nullptr : path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  const std::string name = path.empty() ? label.substr(0, label.empty() ? 0 : label.size() - 1) : label + path;
  out[name] = "key";
  for (DWORD i = 0; depth > 0; ++i) {
    char value[256];
    BYTE bytes[2048];
    DWORD n = sizeof value, size = sizeof bytes, type = 0;
    if (RegEnumValueA(key, i, value, &n, nullptr, &type, bytes, &size) != ERROR_SUCCESS) break;
    out[name + "|" + value] = std::to_string(type) + ":" + std::string(reinterpret_cast<char*>(bytes), size);
  }
  std::vector<std::string> subs;
  for (DWORD i = 0;; ++i) {
    char sub[512];
    DWORD n = sizeof sub;
    if (RegEnumKeyExA(key, i, sub, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    subs.push_back(sub);
  }
  RegCloseKey(key);
  for (const std::string& s : subs) {
    const std::string child = path.empty() ? s : path + "\\" + s;
    if (skip != nullptr && lstrcmpiA(child.c_str(), skip) == 0) continue;
    if (depth > 0) {
      DumpKey(root, child, depth - 1, label, out, skip);
    } else {
      out[label + child] = "key";
    }
  }
}

// Every file and folder below dir, as label + its full path: a folder as "<folder>", a
// shortcut as "<link>" (it holds the times of what it names), a file with its content.
inline void DumpTree(const std::string& dir, const std::string& label, TSnapshot& out) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::string n = fd.cFileName;
    if (n == "." || n == "..") continue;
    const std::string full = dir + "\\" + n;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      out[label + full] = "<folder>";
      DumpTree(full, label, out);
    } else if (n.size() > 4 && lstrcmpiA(n.c_str() + n.size() - 4, ".lnk") == 0) {
      out[label + full] = "<link>";
    } else {
      out[label + full] = install_test::FileText(full);
    }
  } while (FindNextFileA(h, &fd));
  FindClose(h);
}

// Leaves out of a registry snapshot what the emulator and the shell make on their own, some
// of it volatile: the emulator's settings (made when a window first needs them, gone when
// its server ends) and the view settings the shell makes when it first shows a folder (a new
// group's folder window, in a fresh prefix). Nothing of an installation's. label is what the
// snapshot of the software keys was taken with ("" or "R:HKEY_CURRENT_USER\\", say).
inline void LeaveOutEmulatorsOwn(TSnapshot& s, const std::string& label) {
  const std::string own[] = {label + "Software\\Wine",
                             label + "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced"};
  for (auto i = s.begin(); i != s.end();) {
    bool skip = false;
    for (const std::string& prefix : own) skip = skip || i->first.rfind(prefix, 0) == 0;
    i = skip ? s.erase(i) : std::next(i);
  }
}

}  // namespace snapshot
