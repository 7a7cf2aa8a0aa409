// Questions about the file system that several layers ask, answered once: does a file (not
// a folder) exist, does anything exist under a name, and the creation time of an open file.
#pragma once

#include <windows.h>

#include <string>

// True when path names an existing file (not a folder).
bool FileExists(const std::string& path);
// True when anything (a file or a folder) exists under path.
bool PathExists(const std::string& path);
// Sets the creation time of a file opened with write access to a local time; a failure is
// ignored, as a file whose time cannot be set is still a good file.
void SetCreationTime(HANDLE file, const SYSTEMTIME& local);
