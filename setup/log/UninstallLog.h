// The uninstall log: an INI file in the installation folder (DelList.lst, DelList1.lst, ...)
// that the separate uninstaller reads to undo this installation.
//
// Use: every installation action opens the log for its own duration, writes its section and
// lets the object go (the destructor closes it):
//
//   TUninstallLog log(logPath);            // reads what earlier actions wrote
//   log.WriteInteger("UnRegs", "UnRegKeys", 0);
//   log.WriteString("UnRegs", "UnReg1Key", "HKEY_CURRENT_USER\\Software\\X");
//   log.WriteInteger("UnRegs", "UnRegKeys", 1);   // an existing key changes in place
//
// The file looks like what the platform's INI functions write (8-bit text, CR LF lines,
// "[Section]" and "Key=Value"): sections in the order they are first written (except that
// the uninstaller's own section, unlog::kDetails in LogFormat.h, stays the last one), keys in
// the order they are first written, a key written again keeps its place and gets the new value.
// An existing log is read with setup's one INI reading rule (setup/script/IniFile.h), the
// rule of the system's own INI reader: names match without regard to case, the first
// section of a name and the first line of a key are the ones read and written; later
// duplicates, comments and lines before the first section stay in the file.
//
// Unlike the platform's INI functions, a write does not rewrite the whole file: the log is
// kept in memory and every write puts only the changed tail on disk (usually one appended
// line), so the file on disk is a complete, readable INI text after every write and
// writing n keys costs time linear in n. Writes never fail loudly: a log that cannot be
// written (read-only folder, full disk) is ignored, as with the platform's INI functions;
// Failed() tells whether some write did not reach the disk.
//
// The object is neither copyable nor shared between threads. It reaches the disk only
// through its TLogFile (setup/log/LogFile.h), which holds the file open from the first
// write to Close() (or the object's destruction); nothing stays open after the object.
// Reading a log without writing it (the uninstaller) goes through TUninstallLogReader
// (setup/log/UninstallLogReader.h).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "setup/log/LogFile.h"

class TUninstallLog {
 public:
  // The log at path on this platform. (Inline, so the platform's OpenLogFile is linked
  // where the caller is: setup_win on Windows, setup_core natively.)
  explicit TUninstallLog(const std::string& path) : TUninstallLog(path, OpenLogFile(path)) {}
  // The log kept in file (path is only what Path() answers).
  TUninstallLog(const std::string& path, std::unique_ptr<TLogFile> file);
  ~TUninstallLog();
  TUninstallLog(const TUninstallLog&) = delete;
  TUninstallLog& operator=(const TUninstallLog&) = delete;

  // Writes Key=Value into the section, creating the section (at the end of the file) and
  // the key (at the end of the section) when they do not exist yet.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  // Several keys of one section, as WriteString writes them one by one, reaching the disk
  // together (a record of several keys in one write).
  void WriteStrings(const std::string& section,
                    std::initializer_list<std::pair<std::string, std::string>> keys);
  // The same with the number in decimal without leading zeros.
  void WriteInteger(const std::string& section, const std::string& key, int64_t value);
  // Removes the section with all its keys; a later write creates it anew at the end.
  void EraseSection(const std::string& section);

  // Reads back what the log holds, as a reader of the file gets it (fallback when the key
  // is missing).
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& fallback = std::string()) const;
  bool SectionExists(const std::string& section) const;

  // Puts everything on disk and closes the file; the object can still be read, and a later
  // write opens the file again.
  void Close();
  // True when some write could not be put on disk.
  bool Failed() const;

  const std::string& Path() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The log's name for an installation folder (no trailing backslash needed):
// folder\DelList.lst, or folder\DelList<n>.lst for the first n = 1, 2, 3, ... whose name is
// not taken yet (by a file or a folder). An earlier log is never chosen, so it is never
// overwritten.
std::string ChooseUninstallLogName(const std::string& installDir,
                                   const std::function<bool(const std::string&)>& taken);
inline std::string ChooseUninstallLogName(const std::string& installDir) {
  return ChooseUninstallLogName(installDir, LogNameTaken);
}
