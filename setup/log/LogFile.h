// The file an uninstall log lives in, as the log sees it: read it whole, put a tail of
// bytes at an offset (the file ends after them), let it go. This is the log's only contact
// with the file system, so the log itself is portable and can be tested on a file held in
// memory.
//
// OpenLogFile gives the platform's side: Win32 handles in LogFile_win.cpp (the product),
// POSIX calls in LogFile_posix.cpp (native builds: tests and tools). Nothing is opened
// before the first read or write; a file opened for writing stays open until Close() or
// the object's end, so a run of small writes does not reopen it every time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

enum class TLogFileStatus {
  kOk,          // the whole file was read
  kMissing,     // nothing of that name exists
  kUnreadable,  // something of that name exists but could not be read whole (locked, no
                // access, a folder, too large, a read error): it must never be written over
};

class TLogFile {
 public:
  virtual ~TLogFile() = default;

  // Reads the whole file into text (text is left empty unless the status is kOk).
  virtual TLogFileStatus ReadAll(std::string& text) = 0;
  // Writes bytes at offset, creating the file when it does not exist, and makes the file
  // end right after them. False when any of it failed; the file may then hold part of the
  // bytes, and a later call may try again.
  virtual bool WriteTail(uint64_t offset, const std::string& bytes) = 0;
  // Closes whatever is open; a later call opens the file again.
  virtual void Close() = 0;
};

// The file at path on this platform.
std::unique_ptr<TLogFile> OpenLogFile(const std::string& path);

// True when anything (a file or a folder) has this name on this platform.
bool LogNameTaken(const std::string& path);

// Files larger than this are not read: no log comes near it, and a file that large is not
// a log to add to.
constexpr uint64_t kLogFileMaxBytes = 64u << 20;
