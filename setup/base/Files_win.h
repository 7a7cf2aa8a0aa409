// Questions about the file system that several layers ask, answered once: does a file (not
// a folder) exist, does anything exist under a name, and the creation time of an open file;
// renaming a file through its handle, and creating and renaming files by their bare names in
// a folder held open.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "setup/base/Handles_win.h"

// True when path names an existing file (not a folder).
bool FileExists(const std::string& path);
// True when anything (a file or a folder) exists under path.
bool PathExists(const std::string& path);
// Sets the creation time of a file opened with write access to a local time; a failure is
// ignored, as a file whose time cannot be set is still a good file.
void SetCreationTime(HANDLE file, const SYSTEMTIME& local);
// text (in the ANSI code page) as UTF-16, the way the system's own A functions read it, with
// a NUL after it (its length is size() - 1); empty when it does not convert.
std::vector<wchar_t> WideText(const std::string& text);
// True when the system can rename a file through its open handle (Windows Vista and later).
bool CanRenameOpenFiles();
// Gives the file open as file the name target (a full path) without closing it; the handle
// needs DELETE access. False when a file lies there already, when the system cannot rename
// through a handle or on any other failure: the file then keeps its name.
bool RenameOpenFile(HANDLE file, const std::string& target);

// A folder held open, so that files are created and renamed in it by their bare names: the
// system then need not look up every folder along the path again for each file (the part
// of a small file's creation that costs most on some systems). One folder at a time.
class TOpenFolder {
 public:
  // The handle of folder (a full path), opened now when another folder or none is open;
  // null when it cannot be opened (the caller then goes by full paths).
  HANDLE Open(const std::string& folder);
  // Closes the folder: it may then be renamed or removed like any other.
  void Close();

 private:
  std::string path_;
  bool tried_ = false;
  TFileHandle handle_;
};

// CreateFileA(folder's path + "\\" + name, access, share, nullptr, disposition,
// FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr) for a name that
// IsLiteralFileName takes and a disposition of CREATE_NEW or CREATE_ALWAYS. Returns
// INVALID_HANDLE_VALUE on any failure, anything else asked included; the caller then tries
// the full path, which gives the system's own answer.
HANDLE CreateFileIn(HANDLE folder, const std::string& name, DWORD access, DWORD share,
                    DWORD disposition);
// RenameOpenFile to the bare name in folder (held open by a TOpenFolder); false in the same
// cases, and where the system cannot rename relative to a folder.
bool RenameOpenFileIn(HANDLE file, HANDLE folder, const std::string& name);
