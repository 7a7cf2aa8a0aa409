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
// True when the system can rename a file through its open handle (Windows Vista and later).
bool CanRenameOpenFiles();
// Gives the file open as file the name target (a full path) without closing it; the handle
// needs DELETE access. False when a file lies there already, when the system cannot rename
// through a handle or on any other failure: the file then keeps its name.
bool RenameOpenFile(HANDLE file, const std::string& target);
