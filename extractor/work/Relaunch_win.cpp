// Relaunch from a temporary copy: see Relaunch_win.h.
//
// The archive's name comes from the header and ends up in a batch file: a name that is not a
// plain file name is refused before anything is created, and every path in the batch is
// quoted with its "%" doubled (core/Volumes.h), so nothing from outside can change what the
// batch does.
#include "extractor/work/Relaunch_win.h"

#include <windows.h>

#include <cstring>

#include "extractor/core/CommandLine.h"
#include "extractor/core/Messages.h"
#include "extractor/core/Volumes.h"
#include "extractor/work/Report_win.h"
#include "extractor/work/Run_win.h"
#include "extractor/work/TempFolder_win.h"

namespace sfx {
namespace {

constexpr DWORD kWritePiece = 1u << 20;

// The folder in which the temporary folder is made: the -t folder, else the system's
// temporary folder, else (when that is missing) the Windows directory. 1 when reported.
int RelaunchBase(Run& run, char base[kMaxPath]) {
  if (run.temp_given) {
    std::memcpy(base, run.destination, kMaxPath);
  } else {
    DWORD n = GetTempPathA(kMaxPath, base);
    if (n == 0 || n >= kMaxPath) {
      ReportBox(run, kMsgTempPath, n ? ERROR_BUFFER_OVERFLOW : GetLastError());
      return 1;
    }
  }
  RemoveBackslash(base);  // "missing\" and "missing" are asked about alike
  if (GetFileAttributesA(base) != INVALID_FILE_ATTRIBUTES) return 0;
  DWORD error = GetLastError();
  if (run.temp_given || error != ERROR_FILE_NOT_FOUND) {
    ReportBox(run, kMsgAttributes, error);
    return 1;
  }
  UINT n = GetWindowsDirectoryA(base, kMaxPath);
  if (n == 0 || n >= kMaxPath) {
    ReportBox(run, kMsgWindowsDir, n ? ERROR_BUFFER_OVERFLOW : GetLastError());
    return 1;
  }
  return 0;
}

// A new, uniquely named folder in base (SFXnnnn.tmp) into run.destination. 1 when reported.
int MakeRelaunchFolder(Run& run, const char* base) {
  char folder[kMaxPath];
  if (MakeTempFolder(run, base, folder)) return 1;
  std::memcpy(run.destination, folder, kMaxPath);
  run.remove_temp = true;
  return 0;
}

// Creates `path` and writes data into it; failures are reported with the path, without
// Retry and Skip. 1 when reported.
int WriteNewFile(Run& run, const char* path, const uint8_t* data, uint32_t size) {
  FileHandle file(CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.Valid()) {
    ReportFile(run, kMsgTempFile, GetLastError(), path, 0, nullptr, true);
    return 1;
  }
  while (size > 0) {
    DWORD piece = size < kWritePiece ? size : kWritePiece;
    DWORD written = 0;
    if (!WriteFile(file.Get(), data, piece, &written, nullptr) || written != piece) {
      DWORD error = GetLastError();
      ReportFile(run, kMsgWrite, error ? error : ERROR_WRITE_FAULT, path, 0, nullptr, true);
      return 1;
    }
    data += piece;
    size -= piece;
  }
  return 0;
}

// The first volume: the archive name from the header beside the program's own file.
void ArchivePath(Run& run, const char* name, char out[kMaxPath]) {
  char module[kMaxPath];
  DWORD n = GetModuleFileNameA(nullptr, module, kMaxPath);
  if (n == 0 || n >= kMaxPath) {
    ReportBox(run, kMsgModuleName, n ? ERROR_BUFFER_OVERFLOW : GetLastError());
    std::memcpy(module, run.own_path, kMaxPath);  // the path at hand
  }
  char* slash = std::strrchr(module, '\\');
  if (slash) slash[1] = '\0';
  else module[0] = '\0';
  size_t length = std::strlen(module);
  size_t name_length = std::strlen(name);
  if (length + name_length >= kMaxPath) name_length = kMaxPath - 1 - length;
  std::memcpy(module + length, name, name_length);
  module[length + name_length] = '\0';
  std::memcpy(out, module, kMaxPath);
}

}  // namespace

int Relaunch(Run& run, const char* rest) {
  const char* name = run.header.String(kStrArchiveName);
  if (!IsPlainFileName(name)) {
    ReportBox(run, kMsgOpenArchive, ERROR_INVALID_NAME);
    return 1;
  }
  Options options;
  ParseOptions(rest, &options);  // accepted at start-up already

  char base[kMaxPath];
  if (RelaunchBase(run, base) || MakeRelaunchFolder(run, base)) return 1;
  char copy[kMaxPath], batch_path[kMaxPath];
  std::memcpy(copy, run.destination, kMaxPath);
  std::memcpy(batch_path, run.destination, kMaxPath);
  if (!AppendName(copy, "sfx.exe") || !AppendName(batch_path, "sfx.bat")) {
    ReportFile(run, kMsgTempFile, ERROR_FILENAME_EXCED_RANGE, run.destination, 0, nullptr, true);
    return 1;
  }
  if (WriteNewFile(run, copy, run.own.base(), run.own.size)) return 1;

  char archive[kMaxPath];
  ArchivePath(run, name, archive);
  RelaunchBatch b;
  b.family = run.family;
  b.copy_path = copy;
  b.safe_mode = options.safe_mode;
  b.temp_folder = options.has_temp ? options.temp : nullptr;
  b.archive_path = archive;
  b.folder = run.destination;
  char text[8 * kMaxPath];
  size_t length = MakeRelaunchBatch(b, text, sizeof text);
  if (length == 0) {
    ReportFile(run, kMsgWrite, ERROR_FILENAME_EXCED_RANGE, batch_path, 0, nullptr, true);
    return 1;
  }
  if (WriteNewFile(run, batch_path, reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(length)))
    return 1;

  // The batch's path, quoted, is the whole command line; its window stays hidden.
  char command[kMaxPath + 2];
  command[0] = '"';
  std::memcpy(command + 1, batch_path, std::strlen(batch_path));
  command[1 + std::strlen(batch_path)] = '"';
  command[2 + std::strlen(batch_path)] = '\0';
  STARTUPINFOA startup;
  std::memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process;
  if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    ReportBox(run, kMsgNewProcess, GetLastError());
    return 1;
  }
  Handle thread(process.hThread), started(process.hProcess);
  return 0;
}

}  // namespace sfx
