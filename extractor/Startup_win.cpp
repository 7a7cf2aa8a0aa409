// The start sequence of the extractor (one run of the program on the main thread).
//
// The own file is the running module's file as the system reports it, not the first
// command-line token as typed: a typed name without a folder (started through PATH, or
// from another current directory) could name a different file.
#include "extractor/Startup_win.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "extractor/Crash_win.h"
#include "extractor/Dialogs_win.h"
#include "extractor/Extract_win.h"
#include "extractor/Format_win.h"
#include "extractor/Launch_win.h"
#include "extractor/Relaunch_win.h"
#include "extractor/Report_win.h"
#include "extractor/State_win.h"
#include "extractor/SystemLibrary_win.h"
#include "extractor/Volumes_win.h"
#include "extractor/core/CommandLine.h"
#include "extractor/core/Messages.h"
#include "extractor/resource.h"

namespace sfx {
namespace {

// The current directory into the destination path; message 17 on failure.
int UseCurrentDirectory() {
  DWORD n = GetCurrentDirectoryA(kMaxPath, g.destination);
  if (n == 0 || n >= kMaxPath) {
    ReportBox(kMsgCurrentDir, n ? ERROR_BUFFER_OVERFLOW : GetLastError());
    return 1;
  }
  return 0;
}

int TempBase() {
  if (!g.temp_given) {
    DWORD n = GetTempPathA(kMaxPath, g.destination);
    if (n == 0 || n >= kMaxPath) {
      ReportBox(kMsgTempPath, n ? ERROR_BUFFER_OVERFLOW : GetLastError());
      return 1;
    }
  }
  RemoveBackslash(g.destination);
  if (GetFileAttributesA(g.destination) == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    // Only a missing temporary folder falls back to the current directory; a folder whose
    // parent is missing too points at a setting gone wrong, which the user is told about.
    if (!g.temp_given && error == ERROR_FILE_NOT_FOUND) return UseCurrentDirectory();
    ReportBox(kMsgAttributes, error);
    return 1;
  }
  return 0;
}

bool RegistryBase() {
  uint32_t root_value;
  const char* key_path;
  const char* value_name;
  if (!g.header.RegistrySpec(&root_value, &key_path, &value_name)) return false;
  // Predefined keys are small constants (0x80000000..); the handle value is built from them.
  HKEY root = reinterpret_cast<HKEY>(static_cast<uintptr_t>(static_cast<LONG>(root_value)));
  RegKey key;
  if (RegOpenKeyExA(root, key_path, 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) return false;
  char value[kMaxPath];
  DWORD size = sizeof value - 1;
  DWORD type = 0;
  LONG r = RegQueryValueExA(key.Get(), value_name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  value[size < sizeof value ? size : sizeof value - 1] = '\0';
  DWORD n = ExpandEnvironmentStringsA(value, g.destination, kMaxPath);
  return n != 0 && n <= kMaxPath;
}

}  // namespace

int WindowsFamily() {
  OSVERSIONINFOA v;
  std::memset(&v, 0, sizeof v);
  v.dwOSVersionInfoSize = sizeof v;
  if (!GetVersionExA(&v)) return 2;
  if (v.dwPlatformId == VER_PLATFORM_WIN32_NT) return v.dwMajorVersion > 4 ? 2 : 1;
  return 0;
}

int DetermineDestination() {
  switch (g.header.base_kind()) {
    case kBaseTemp:
      if (TempBase()) return 1;
      break;
    case kBaseWindows:
    case kBaseSystem: {
      UINT n = g.header.base_kind() == kBaseWindows ? GetWindowsDirectoryA(g.destination, kMaxPath)
                                                    : GetSystemDirectoryA(g.destination, kMaxPath);
      if (n == 0 || n >= kMaxPath) {
        g.safe_mode = true;
        if (UseCurrentDirectory()) return 1;
      }
      break;
    }
    case kBaseRegistry:
      if (!RegistryBase() && UseCurrentDirectory()) return 1;
      break;
    case kBaseEnv: {
      DWORD n = GetEnvironmentVariableA(g.header.String(kStrBaseSpec), g.destination, kMaxPath);
      if (n == 0 || n >= kMaxPath) {
        g.safe_mode = true;
        if (UseCurrentDirectory()) return 1;
      }
      break;
    }
    default:
      if (UseCurrentDirectory()) return 1;
  }
  // A relative -t folder (or variable, or registry value) is taken from the current
  // directory once, so that every later step sees the same absolute folder.
  bool rooted = (g.destination[0] == '\\' && g.destination[1] == '\\') ||
                (g.destination[0] && g.destination[1] == ':' && g.destination[2] == '\\');
  if (!rooted && g.destination[0]) {
    char full[kMaxPath];
    DWORD n = GetFullPathNameA(g.destination, kMaxPath, full, nullptr);
    if (n && n < kMaxPath) std::memcpy(g.destination, full, n + 1);
  }
  char resolved[kMaxPath];
  if (!ResolvePath(g.destination, g.header.String(kStrSubFolder), resolved)) g.safe_mode = true;
  std::memcpy(g.destination, resolved, kMaxPath);
  return 0;
}

namespace {

// Steps of locating and validating the header; each failure is reported.
int LocateHeader() {
  DWORD error = 0;
  if (int msg = OpenAndMap(g.own_path, &g.own, &error)) {
    ReportBox(msg, error);
    return 1;
  }
  g.own_mapped = true;
  if (int msg = ReadSfxHeader(g.own.base(), g.own.size, &g.header)) {
    ReportBox(msg);
    return 1;
  }
  FormatText(g.title, sizeof g.title, "%s", g.header.String(kStrTitle));
  if ((g.header.flags & kFlagVolumes) && g.mode != Mode::kVolume) {
    g.mode = Mode::kRelaunch;
    return 0;
  }
  return DetermineDestination();
}

void ShowSummary(int exit_code) {
  char text[512];
  if (exit_code == 0) {
    char total[kNumberText];
    char separator[8] = "";
    if (!GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, sizeof separator))
      separator[0] = '\0';
    FormatThousands(g.bytes_extracted, separator, total);
    FormatText(text, sizeof text, MessageText(kMsgSummary), static_cast<int>(g.files_extracted),
                  total);
  } else {
    FormatText(text, sizeof text, "%s", MessageText(kMsgSummaryFail));
  }
  MessageBoxA(nullptr, text, g.title, MB_OK | MB_SETFOREGROUND | MB_ICONINFORMATION);
}

int End(int code) {
  if (g.mode == Mode::kVolume) ReleaseVolume();
  if (g.own_mapped) ReleaseArchive();
  return code;
}


// Libraries loaded while the program runs (by it or by the system on its behalf) come from
// the system folder only: the program usually runs from a downloads folder, where a planted
// DLL named like a system one must never be picked up.
void RestrictLibrarySearch() {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  using SetDefaultDirs = BOOL(WINAPI*)(DWORD);
  using SetDirA = BOOL(WINAPI*)(LPCSTR);
  constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
  SetDefaultDirs set_default;
  if (EntryPoint(kernel, "SetDefaultDllDirectories", &set_default)) set_default(kSearchSystem32);
  SetDirA set_dir;
  if (EntryPoint(kernel, "SetDllDirectoryA", &set_dir)) set_dir("");  // drops the current directory too
}

}  // namespace

int RunExtractor() {
  RestrictLibrarySearch();
  InstallReadFaultHandler();
  g.module = GetModuleHandleA(nullptr);
  std::strcpy(g.title, MessageText(kMsgTitle));
  g.family = WindowsFamily();
  g.heap = GetProcessHeap();

  char typed[kMaxPath];
  const char* rest = ReadProgramToken(GetCommandLineA(), typed);
  DWORD own = GetModuleFileNameA(nullptr, g.own_path, kMaxPath);
  if (own == 0 || own >= kMaxPath) std::memcpy(g.own_path, typed, kMaxPath);

  g.destination = static_cast<char*>(HeapAlloc(g.heap, HEAP_ZERO_MEMORY, kMaxPath));
  if (!g.destination) {
    ReportBox(kMsgNoMemory, ERROR_NOT_ENOUGH_MEMORY);
    return 1;
  }
  Options options;
  if (!ParseOptions(rest, &options)) {
    MessageBoxA(nullptr, MessageText(kMsgHelp), g.title, MB_OK | MB_SETFOREGROUND | MB_ICONINFORMATION);
    return 1;
  }
  g.safe_mode = options.safe_mode;
  if (options.has_temp) {
    g.temp_given = true;
    std::memcpy(g.destination, options.temp, kMaxPath);
  }
  if (options.has_archive) {
    g.volume_path = static_cast<char*>(HeapAlloc(g.heap, HEAP_ZERO_MEMORY, kMaxPath));
    if (!g.volume_path) {
      ReportBox(kMsgNoMemory, ERROR_NOT_ENOUGH_MEMORY);
      return 1;
    }
    std::memcpy(g.volume_path, options.archive, kMaxPath);
    g.mode = Mode::kVolume;
  }

  if (LocateHeader()) return End(1);

  if (g.mode == Mode::kRelaunch) {
    int code = Relaunch(rest);
    if (code && g.remove_temp) DeleteTempFolder();
    return End(code);
  }

  if (g.header.question_style != kNoQuestion) {
    int answer = MessageBoxA(nullptr, g.header.String(kStrQuestionText),
                             g.header.String(kStrQuestionCaption), g.header.question_style);
    if (answer != IDOK && answer != IDYES) return End(1);
  }
  g.summary = (g.header.flags & kFlagSummary) != 0;
  if (g.header.flags & kFlagOverwrite) g.answers.fetch_or(kOverwriteAll | kOverwriteProtected);

  int code;
  if ((g.header.flags & kFlagSilent) && !g.safe_mode) {
    code = 1;
    if (StartRoutine() == 0) {
      if (WaitForSingleObject(g.worker.Get(), INFINITE) == WAIT_FAILED) {
        ReportBox(kMsgWaitThread, GetLastError());
      } else {
        DWORD thread_code = 1;
        GetExitCodeThread(g.worker.Get(), &thread_code);
        code = static_cast<int>(thread_code);
      }
      g.worker.Reset();
    }
  } else {
    code = RunMainDialog();
  }

  if (g.summary) ShowSummary(code);
  if (code == 0 && g.own_mapped && g.header.command_flag) {
    code = RunCommand();
    if (code && g.remove_temp) DeleteTempFolder();
  } else if (g.remove_temp) {
    DeleteTempFolder();
  }
  return End(code);
}

}  // namespace sfx
