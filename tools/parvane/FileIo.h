// File names as the tool takes them: UTF-8 text on every system (on Windows the command line
// is read as UTF-16 and converted), opened through the system's own way of naming files:
// the bytes as they are on POSIX systems, UTF-16 on Windows. setup's portable code, which
// the tool reuses for checking and reading packages, opens files through the C library's
// 8-bit names: SystemAnsiPath gives it the name in the ANSI code page (the same limit setup
// itself has on Windows).
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace parvane {

std::FILE* OpenFile(const std::string& path, const char* mode);
std::filesystem::path FsPath(const std::string& path);
// A path of std::filesystem back as UTF-8 text.
std::string PathText(const std::filesystem::path& path);
// The name for the C library's 8-bit functions (unchanged except on Windows).
std::string SystemAnsiPath(const std::string& path);
// Removes a file, or renames one over another (replacing it); false on failure.
bool RemoveFile(const std::string& path);
bool MoveOver(const std::string& from, const std::string& to);

// The program's arguments as UTF-8 text (on Windows from the UTF-16 command line; elsewhere
// argv as it is). The returned pointers stay valid for the life of the process.
char** Utf8Arguments(int argc, char** argv, int* count);

}  // namespace parvane
