// Relaunch from a temporary copy: see Relaunch_win.h.
//
// The archive's name comes from the header and ends up in a batch file: a name that is not a
// plain file name is refused before anything is created, and every path in the batch is
// quoted with its "%" doubled (core/Volumes.h), so nothing from outside can change what the
// batch does.
#include "extractor/Relaunch_win.h"

#include <windows.h>

#include <cstring>

#include "extractor/Report_win.h"
#include "extractor/State_win.h"
#include "extractor/TempFolder_win.h"
#include "extractor/core/CommandLine.h"
#include "extractor/core/Messages.h"
#include "extractor/core/Volumes.h"

namespace sfx {
namespace {

constexpr DWORD kWritePiece = 1u << 20;

// The folder in which the temporary folder is made: the -t folder, else the system's
// temporary folder, else (when that is missing) the Windows directory. 1 when reported.
int RelaunchBase(char base[kMaxPath]) {
  if (g.temp_given) {
    std::memcpy(base, g.destination, kMaxPath);
  } else {
    DWORD n = GetTempPathA(kMaxPath, base);
    if (n == 0 || n >= kMaxPath) {
      ReportBox(kMsgTempPath, n ? ERROR_BUFFER_OVERFLOW : GetLastError());
      return 1;
    }
  }
  RemoveBackslash(base);  // "missing\" and "missing" are asked about alike
  if (GetFileAttributesA(base) != INVALID_FILE_ATTRIBUTES) return 0;
  DWORD error = GetLastError();
  if (g.temp_given || error != ERROR_FILE_NOT_FOUND) {
    ReportBox(kMsgAttributes, error);
    return 1;
  }
  UINT n = GetWindowsDirectoryA(base, kMaxPath);
  if (n == 0 || n >= kMaxPath) {
    ReportBox(kMsgWindowsDir, n ? ERROR_BUFFER_OVERFLOW : GetLastError());
    return 1;
  }
  return 0;
}

// A new, uniquely named folder in base (SFXnnnn.tmp) into g.destination. 1 when reported.
int MakeRelaunchFolder(const char* base) {
  char folder[kMaxPath];
  if (MakeTempFolder(base, folder)) return 1;
  std::memcpy(g.destination, folder, kMaxPath);
  g.remove_temp = true;
  return 0;
}

// Creates `path` and writes data into it; failures are reported with the path, without
// Retry and Skip. 1 when reported.
int WriteNewFile(const char* path, const uint8_t* data, uint32_t size) {
  FileHandle file(CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.Valid()) {
    ReportFile(kMsgTempFile, GetLastError(), path, 0, nullptr, true);
    return 1;
  }
  while (size > 0) {
    DWORD piece = size < kWritePiece ? size : kWritePiece;
    DWORD written = 0;
    if (!WriteFile(file.Get(), data, piece, &written, nullptr) || written != piece) {
      DWORD error = GetLastError();
      ReportFile(kMsgWrite, error ? error : ERROR_WRITE_FAULT, path, 0, nullptr, true);
      return 1;
    }
    data += piece;
    size -= piece;
  }
  return 0;
}

// The first volume: the archive name from the header beside the program's own file.
void ArchivePath(const char* name, char out[kMaxPath]) {
  char module[kMaxPath];
  DWORD n = GetModuleFileNameA(nullptr, module, kMaxPath);
  if (n == 0 || n >= kMaxPath) {
    ReportBox(kMsgModuleName, n ? ERROR_BUFFER_OVERFLOW : GetLastError());
    std::memcpy(module, g.own_path, kMaxPath);  // the path at hand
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

int Relaunch(const char* rest) {
  const char* name = g.header.String(kStrArchiveName);
  if (!IsPlainFileName(name)) {
    ReportBox(kMsgOpenArchive, ERROR_INVALID_NAME);
    return 1;
  }
  Options options;
  ParseOptions(rest, &options);  // accepted at start-up already

  char base[kMaxPath];
  if (RelaunchBase(base) || MakeRelaunchFolder(base)) return 1;
  char copy[kMaxPath], batch_path[kMaxPath];
  std::memcpy(copy, g.destination, kMaxPath);
  std::memcpy(batch_path, g.destination, kMaxPath);
  if (!AppendName(copy, "sfx.exe") || !AppendName(batch_path, "sfx.bat")) {
    ReportFile(kMsgTempFile, ERROR_FILENAME_EXCED_RANGE, g.destination, 0, nullptr, true);
    return 1;
  }
  if (WriteNewFile(copy, g.own.base(), g.own.size)) return 1;

  char archive[kMaxPath];
  ArchivePath(name, archive);
  RelaunchBatch b;
  b.family = g.family;
  b.copy_path = copy;
  b.safe_mode = options.safe_mode;
  b.temp_folder = options.has_temp ? options.temp : nullptr;
  b.archive_path = archive;
  b.folder = g.destination;
  char text[8 * kMaxPath];
  size_t length = MakeRelaunchBatch(b, text, sizeof text);
  if (length == 0) {
    ReportFile(kMsgWrite, ERROR_FILENAME_EXCED_RANGE, batch_path, 0, nullptr, true);
    return 1;
  }
  if (WriteNewFile(batch_path, reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(length)))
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
    ReportBox(kMsgNewProcess, GetLastError());
    return 1;
  }
  Handle thread(process.hThread), started(process.hProcess);
  return 0;
}

}  // namespace sfx
