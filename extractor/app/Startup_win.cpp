// The start sequence of the extractor (one run of the program on the main thread).
//
// The own file is the running module's file as the system reports it, not the first
// command-line token as typed: a typed name without a folder (started through PATH, or
// from another current directory) could name a different file.
#include "extractor/app/Startup_win.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "extractor/base/Format_win.h"
#include "extractor/base/SystemLibrary_win.h"
#include "extractor/core/CommandLine.h"
#include "extractor/core/Messages.h"
#include "extractor/ui/MainDialog_win.h"
#include "extractor/work/Crash_win.h"
#include "extractor/work/Extract_win.h"
#include "extractor/work/Launch_win.h"
#include "extractor/work/Relaunch_win.h"
#include "extractor/work/Report_win.h"
#include "extractor/work/Run_win.h"
#include "extractor/work/Volumes_win.h"

namespace sfx {
namespace {

// The current directory into the destination path; message 17 on failure.
int UseCurrentDirectory(Run& run) {
  DWORD n = GetCurrentDirectoryA(kMaxPath, run.destination);
  if (n == 0 || n >= kMaxPath) {
    ReportBox(run, kMsgCurrentDir, n ? ERROR_BUFFER_OVERFLOW : GetLastError());
    return 1;
  }
  return 0;
}

int TempBase(Run& run) {
  if (!run.temp_given) {
    DWORD n = GetTempPathA(kMaxPath, run.destination);
    if (n == 0 || n >= kMaxPath) {
      ReportBox(run, kMsgTempPath, n ? ERROR_BUFFER_OVERFLOW : GetLastError());
      return 1;
    }
  }
  RemoveBackslash(run.destination);
  if (GetFileAttributesA(run.destination) == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    // Only a missing temporary folder falls back to the current directory; a folder whose
    // parent is missing too points at a setting gone wrong, which the user is told about.
    if (!run.temp_given && error == ERROR_FILE_NOT_FOUND) return UseCurrentDirectory(run);
    ReportBox(run, kMsgAttributes, error);
    return 1;
  }
  return 0;
}

bool RegistryBase(Run& run) {
  uint32_t root_value;
  const char* key_path;
  const char* value_name;
  if (!run.header.RegistrySpec(&root_value, &key_path, &value_name)) return false;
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
  DWORD n = ExpandEnvironmentStringsA(value, run.destination, kMaxPath);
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

int DetermineDestination(Run& run) {
  switch (run.header.base_kind()) {
    case kBaseTemp:
      if (TempBase(run)) return 1;
      break;
    case kBaseWindows:
    case kBaseSystem: {
      UINT n = run.header.base_kind() == kBaseWindows ? GetWindowsDirectoryA(run.destination, kMaxPath)
                                                    : GetSystemDirectoryA(run.destination, kMaxPath);
      if (n == 0 || n >= kMaxPath) {
        run.safe_mode = true;
        if (UseCurrentDirectory(run)) return 1;
      }
      break;
    }
    case kBaseRegistry:
      if (!RegistryBase(run) && UseCurrentDirectory(run)) return 1;
      break;
    case kBaseEnv: {
      DWORD n = GetEnvironmentVariableA(run.header.String(kStrBaseSpec), run.destination, kMaxPath);
      if (n == 0 || n >= kMaxPath) {
        run.safe_mode = true;
        if (UseCurrentDirectory(run)) return 1;
      }
      break;
    }
    default:
      if (UseCurrentDirectory(run)) return 1;
  }
  // A relative -t folder (or variable, or registry value) is taken from the current
  // directory once, so that every later step sees the same absolute folder.
  bool rooted = (run.destination[0] == '\\' && run.destination[1] == '\\') ||
                (run.destination[0] && run.destination[1] == ':' && run.destination[2] == '\\');
  if (!rooted && run.destination[0]) {
    char full[kMaxPath];
    DWORD n = GetFullPathNameA(run.destination, kMaxPath, full, nullptr);
    if (n && n < kMaxPath) std::memcpy(run.destination, full, n + 1);
  }
  char resolved[kMaxPath];
  if (!ResolvePath(run.destination, run.header.String(kStrSubFolder), resolved)) run.safe_mode = true;
  std::memcpy(run.destination, resolved, kMaxPath);
  return 0;
}

namespace {

// Steps of locating and validating the header; each failure is reported.
int LocateHeader(Run& run) {
  DWORD error = 0;
  if (int msg = OpenAndMap(run.own_path, &run.own, &error)) {
    ReportBox(run, msg, error);
    return 1;
  }
  run.own_mapped = true;
  if (int msg = ReadSfxHeader(run.own.base(), run.own.size, &run.header)) {
    ReportBox(run, msg);
    return 1;
  }
  FormatText(run.title, sizeof run.title, "%s", run.header.String(kStrTitle));
  if ((run.header.flags & kFlagVolumes) && run.mode != Mode::kVolume) {
    run.mode = Mode::kRelaunch;
    return 0;
  }
  return DetermineDestination(run);
}

void ShowSummary(Run& run, int exit_code) {
  char text[512];
  if (exit_code == 0) {
    char total[kNumberText];
    LocaleThousands(run.bytes_extracted, total);
    FormatText(text, sizeof text, MessageText(kMsgSummary), static_cast<int>(run.files_extracted),
                  total);
  } else {
    FormatText(text, sizeof text, "%s", MessageText(kMsgSummaryFail));
  }
  MessageBoxA(nullptr, text, run.title, MB_OK | MB_SETFOREGROUND | MB_ICONINFORMATION);
}

int End(Run& run, int code) {
  if (run.mode == Mode::kVolume) ReleaseVolume(run);
  if (run.own_mapped) ReleaseArchive(run);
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

int RunExtractor(Run& run) {
  Windows windows(run);
  run.ask = &windows;
  RestrictLibrarySearch();
  InstallReadFaultHandler(run);
  run.module = GetModuleHandleA(nullptr);
  std::strcpy(run.title, MessageText(kMsgTitle));
  run.family = WindowsFamily();
  run.heap = GetProcessHeap();

  char typed[kMaxPath];
  const char* rest = ReadProgramToken(GetCommandLineA(), typed);
  DWORD own = GetModuleFileNameA(nullptr, run.own_path, kMaxPath);
  if (own == 0 || own >= kMaxPath) std::memcpy(run.own_path, typed, kMaxPath);

  run.destination = static_cast<char*>(HeapAlloc(run.heap, HEAP_ZERO_MEMORY, kMaxPath));
  if (!run.destination) {
    ReportBox(run, kMsgNoMemory, ERROR_NOT_ENOUGH_MEMORY);
    return 1;
  }
  Options options;
  if (!ParseOptions(rest, &options)) {
    MessageBoxA(nullptr, MessageText(kMsgHelp), run.title, MB_OK | MB_SETFOREGROUND | MB_ICONINFORMATION);
    return 1;
  }
  run.safe_mode = options.safe_mode;
  if (options.has_temp) {
    run.temp_given = true;
    std::memcpy(run.destination, options.temp, kMaxPath);
  }
  if (options.has_archive) {
    run.volume_path = static_cast<char*>(HeapAlloc(run.heap, HEAP_ZERO_MEMORY, kMaxPath));
    if (!run.volume_path) {
      ReportBox(run, kMsgNoMemory, ERROR_NOT_ENOUGH_MEMORY);
      return 1;
    }
    std::memcpy(run.volume_path, options.archive, kMaxPath);
    run.mode = Mode::kVolume;
  }

  if (LocateHeader(run)) return End(run, 1);

  if (run.mode == Mode::kRelaunch) {
    int code = Relaunch(run, rest);
    if (code && run.remove_temp) DeleteTempFolder(run);
    return End(run, code);
  }

  if (run.header.question_style != kNoQuestion) {
    int answer = MessageBoxA(nullptr, run.header.String(kStrQuestionText),
                             run.header.String(kStrQuestionCaption), run.header.question_style);
    if (answer != IDOK && answer != IDYES) return End(run, 1);
  }
  run.summary = (run.header.flags & kFlagSummary) != 0;
  if (run.header.flags & kFlagOverwrite) run.answers.fetch_or(kOverwriteAll | kOverwriteProtected);

  int code;
  if ((run.header.flags & kFlagSilent) && !run.safe_mode) {
    code = 1;
    if (StartRoutine(run) == 0) {
      if (WaitForSingleObject(run.worker.Get(), INFINITE) == WAIT_FAILED) {
        ReportBox(run, kMsgWaitThread, GetLastError());
      } else {
        DWORD thread_code = 1;
        GetExitCodeThread(run.worker.Get(), &thread_code);
        code = static_cast<int>(thread_code);
      }
      run.worker.Reset();
    }
  } else {
    code = windows.RunMainDialog();
  }

  if (run.summary) ShowSummary(run, code);
  if (code == 0 && run.own_mapped && run.header.command_flag) {
    code = RunCommand(run);
    if (code && run.remove_temp) DeleteTempFolder(run);
  } else if (run.remove_temp) {
    DeleteTempFolder(run);
  }
  return End(run, code);
}

}  // namespace sfx
