/*
 * Path helpers that search back for the last backslash, colon or dot, plus upper-casing by the
 * system's ANSI rules.
 */
#include "setup/app/StartupPaths_win.h"

#include <windows.h>

std::string ExtractFilePath(const std::string& path) {
  size_t cut = path.find_last_of("\\:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  size_t dot = path.find_last_of(".\\:");
  // Finding a backslash or colon first means the file name has no dot, as in C:\a.b\c, which gets
  // ext appended.
  if (dot == std::string::npos || path[dot] != '.') return path + ext;
  return path.substr(0, dot) + ext;
}

std::string AnsiUpperCase(const std::string& text) {
  std::string upper = text;
  if (!upper.empty()) CharUpperBuffA(&upper[0], static_cast<DWORD>(upper.size()));
  return upper;
}
