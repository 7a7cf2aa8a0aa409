// Launch and clean-up: the header's command after a good unpacking, the wait for it (and for
// one follow-up process it may start) while a temporary folder is to be removed, the hidden
// window that hears about log-off and shutdown, and the deletion of the temporary folder.
// The relaunch of a volume set from a temporary copy lives in Relaunch_win.cpp.
//
// The follow-up: an installer often starts a second program (of the name the header gives)
// and ends at once. Before the command starts, every running process of that name is
// recorded; when the command has ended, a process of that name that was not recorded is the
// follow-up, and the folder goes only when it has ended too. Once per run.
#include "extractor/work/Launch_win.h"

#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>

#include "extractor/base/Format_win.h"
#include "extractor/base/SystemLibrary_win.h"
#include "extractor/core/Command.h"
#include "extractor/core/Messages.h"
#include "extractor/work/Report_win.h"
#include "extractor/work/Run_win.h"
#include "extractor/work/TempFolder_win.h"

namespace sfx {
namespace {

// ---- deleting the temporary folder ----

constexpr int kRemoveAttempts = 50;   // further attempts to remove the folder,
constexpr DWORD kRemovePause = 100;   // each after this many milliseconds

void ClearProtection(const char* path, DWORD attributes) {
  if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
    SetFileAttributesA(path, FILE_ATTRIBUTE_ARCHIVE);
}

// A junction or symbolic link (of a file or a folder) is removed as a link: what it points
// to, which may lie anywhere, is neither entered nor touched, not even its attributes.
void RemoveLink(const char* path, DWORD attributes) {
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || !RemoveDirectoryA(path)) DeleteFileA(path);
}

// Empties a folder recursively. Paths that would not fit are left alone.
void EmptyFolder(const char* folder) {
  char pattern[kMaxPath];
  std::memcpy(pattern, folder, kMaxPath);
  if (!AppendName(pattern, "*.*")) return;
  WIN32_FIND_DATAA item;
  FindHandle find(FindFirstFileA(pattern, &item));
  if (!find.Valid()) return;
  do {
    if (std::strcmp(item.cFileName, ".") == 0 || std::strcmp(item.cFileName, "..") == 0) continue;
    char path[kMaxPath];
    std::memcpy(path, folder, kMaxPath);
    if (!AppendName(path, item.cFileName)) continue;
    DWORD attributes = item.dwFileAttributes;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      // Asked again just before descending: the listing may be older than the folder.
      DWORD now = GetFileAttributesA(path);
      if (now != INVALID_FILE_ATTRIBUTES) attributes = now;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      RemoveLink(path, attributes);
      continue;
    }
    ClearProtection(path, attributes);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      EmptyFolder(path);
      RemoveDirectoryA(path);
    } else {
      DeleteFileA(path);
    }
  } while (FindNextFileA(find.Get(), &item));
}

// ---- the processes recorded before the command starts ----

bool Remember(Run& run, DWORD id) {
  ProcessRecord& record = run.record;
  if (record.count == record.capacity) {
    size_t grown = record.capacity + 128;
    void* p = record.ids ? HeapReAlloc(run.heap, 0, record.ids, grown * sizeof(DWORD))
                         : HeapAlloc(run.heap, 0, grown * sizeof(DWORD));
    if (!p) return false;
    record.ids = static_cast<DWORD*>(p);
    record.capacity = grown;
  }
  record.ids[record.count++] = id;
  return true;
}

bool Recorded(const ProcessRecord& record, DWORD id) {
  for (size_t i = 0; i < record.count; ++i)
    if (record.ids[i] == id) return true;
  return false;
}

enum class Scan { kRecord, kSearch };

// One process seen by a walk: records it, or tells whether it is the follow-up.
bool Visit(Run& run, Scan mode, DWORD id, DWORD* found) {
  if (mode == Scan::kRecord) return Remember(run, id);
  if (!Recorded(run.record, id)) *found = id;
  return true;
}

const char* NameTail(const char* path) {
  const char* tail = std::strrchr(path, '\\');
  return tail ? tail + 1 : path;
}

// NT 4: the system's process list. Complete when the walk reaches the last entry.
bool ScanNt(Run& run, Scan mode, const char* name, DWORD* found) {
  using Query = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
  constexpr ULONG kProcessList = 5;
  constexpr ULONG kBufferSize = 512 * 1024;
  // The entry's fields the walk reads, at their offsets for this build's pointer size.
  struct Entry {
    ULONG next;
    ULONG threads;
    BYTE unused[48];
    USHORT name_length;  // bytes
    USHORT name_room;
    WCHAR* name;
    LONG priority;
    HANDLE id;
  };
  WCHAR wanted[kMaxPath];
  if (!MultiByteToWideChar(CP_ACP, 0, name, -1, wanted, kMaxPath)) return false;
  HMODULE ntdll = LoadLibraryA("ntdll.dll");
  Query query;
  bool complete = false;
  if (EntryPoint(ntdll, "NtQuerySystemInformation", &query)) {
    HeapBlock buffer(HeapAlloc(run.heap, 0, kBufferSize));
    ULONG needed = 0;
    if (buffer.Valid() && query(kProcessList, buffer.Get(), kBufferSize, &needed) >= 0) {
      const BYTE* at = static_cast<const BYTE*>(buffer.Get());
      const BYTE* end = at + kBufferSize;
      for (;;) {
        const Entry* e = reinterpret_cast<const Entry*>(at);
        if (e->name && e->name_length) {
          WCHAR image[kMaxPath];
          size_t n = e->name_length / sizeof(WCHAR);
          if (n > kMaxPath - 1) n = kMaxPath - 1;
          std::memcpy(image, e->name, n * sizeof(WCHAR));
          image[n] = L'\0';
          const WCHAR* tail = image;
          for (const WCHAR* p = image; *p; ++p)
            if (*p == L'\\') tail = p + 1;
          const DWORD id = static_cast<DWORD>(reinterpret_cast<uintptr_t>(e->id));
          if (lstrcmpiW(tail, wanted) == 0) {
            if (!Visit(run, mode, id, found)) break;
            if (*found) {
              complete = true;
              break;
            }
          }
        }
        if (e->next == 0) {
          complete = true;
          break;
        }
        if (static_cast<size_t>(end - at) <= e->next) break;
        at += e->next;
      }
    }
  }
  if (!complete) run.record.scan_error = GetLastError();
  if (ntdll) FreeLibrary(ntdll);
  return complete;
}

// Windows 95/98/Me and NT 5 on: a snapshot of the processes. Complete when the walk ends
// with "no more files".
bool ScanSnapshot(Run& run, Scan mode, const char* name, DWORD* found) {
  using Snapshot = HANDLE(WINAPI*)(DWORD, DWORD);
  using Walk = BOOL(WINAPI*)(HANDLE, PROCESSENTRY32*);
  HMODULE kernel = LoadLibraryA("kernel32.dll");
  Snapshot snapshot;
  Walk first, next;
  bool complete = false;
  if (EntryPoint(kernel, "CreateToolhelp32Snapshot", &snapshot) &&
      EntryPoint(kernel, "Process32First", &first) && EntryPoint(kernel, "Process32Next", &next)) {
    FileHandle list(snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    if (list.Valid() && first(list.Get(), &entry)) {
      for (;;) {
        if (entry.szExeFile[0] && lstrcmpiA(NameTail(entry.szExeFile), name) == 0) {
          if (!Visit(run, mode, entry.th32ProcessID, found)) break;
          if (*found) {
            complete = true;
            break;
          }
        }
        entry.dwSize = sizeof entry;
        if (!next(list.Get(), &entry)) {
          complete = GetLastError() == ERROR_NO_MORE_FILES;
          break;
        }
      }
    }
  }
  if (!complete) run.record.scan_error = GetLastError();
  if (kernel) FreeLibrary(kernel);
  return complete;
}

// Walks the processes named like the header's process name. Returns whether the walk was
// complete; in search mode *found is the first such process not recorded before (0: none).
bool ScanProcesses(Run& run, Scan mode, DWORD* found) {
  *found = 0;
  // An empty name matches no process.
  const char* name = run.header.String(kStrWaitProcess);
  return run.family == 1 ? ScanNt(run, mode, name, found) : ScanSnapshot(run, mode, name, found);
}

// The follow-up, opened so that it can be waited for and ended; none when the command
// started none (or the search was incomplete: *complete false).
HANDLE OpenFollowUp(Run& run, bool* complete) {
  DWORD id = 0;
  *complete = ScanProcesses(run, Scan::kSearch, &id);
  if (!*complete || !id) return nullptr;
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | STANDARD_RIGHTS_REQUIRED, FALSE, id);
  // A process that grants less (one running elevated) is still waited for.
  return process ? process : OpenProcess(SYNCHRONIZE, FALSE, id);
}

// ---- the hidden window ----

constexpr char kHiddenClass[] = "MainWindowWndClass";

// What the hidden window acts on: the run and the process waited for.
struct Waiting {
  Run* run;
  Handle* started;
};

// Log-off or shutdown while waiting: the started program and its follow-up are ended and the
// folder goes now, for nothing runs after this session ends.
LRESULT CALLBACK HiddenWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) {
    const CREATESTRUCTA* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  } else if (message == WM_ENDSESSION && wparam) {
    const Waiting* waiting = reinterpret_cast<const Waiting*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (waiting) {
      Run& run = *waiting->run;
      if (waiting->started->Valid()) TerminateProcess(waiting->started->Get(), 0);
      if (run.record.complete && run.record.follow_up_allowed) {
        run.record.follow_up_allowed = false;
        bool complete;
        Handle follow_up(OpenFollowUp(run, &complete));
        if (follow_up.Valid()) TerminateProcess(follow_up.Get(), 0);
      }
      DeleteTempFolder(run);
    }
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

class HiddenWindow {
 public:
  explicit HiddenWindow(Waiting* waiting) {
    WNDCLASSA c;
    std::memset(&c, 0, sizeof c);
    c.lpfnWndProc = HiddenWindowProc;
    c.hInstance = waiting->run->module;
    c.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(2));
    c.lpszClassName = kHiddenClass;
    RegisterClassA(&c);
    window_ = CreateWindowExA(0, kHiddenClass, "", 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, nullptr, nullptr, waiting->run->module, waiting);
  }
  ~HiddenWindow() {
    if (window_) DestroyWindow(window_);
  }
  HiddenWindow(const HiddenWindow&) = delete;
  HiddenWindow& operator=(const HiddenWindow&) = delete;

 private:
  HWND window_ = nullptr;
};

// Waits for the started program and at most one follow-up, delivering the messages the
// system sends meanwhile. Returns 0, or 1 after a report.
int WaitForCommand(Run& run, Handle* started) {
  ProcessRecord& record = run.record;
  Waiting waiting{&run, started};
  HiddenWindow window(&waiting);
  for (;;) {
    HANDLE process = started->Get();
    DWORD r = MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0 + 1) {
      MSG m;
      if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
      continue;
    }
    if (r != WAIT_OBJECT_0) {
      ReportBox(run, kMsgWaitProcess, GetLastError());
      return 1;
    }
    if (!record.follow_up_allowed) return 0;
    record.follow_up_allowed = false;
    if (!record.complete) {
      ReportBox(run, kMsgWaitProcess, record.scan_error);
      return 1;
    }
    bool complete;
    HANDLE follow_up = OpenFollowUp(run, &complete);
    if (!complete) {
      ReportBox(run, kMsgWaitProcess, record.scan_error);
      return 1;
    }
    if (!follow_up) return 0;  // none started (or it has ended already)
    started->Reset(follow_up);
  }
}

// ---- starting the command ----

// The system's rundll program: System32\rundll32.exe, or rundll.exe on Windows 95/98/Me.
bool RundllPath(const Run& run, char out[kMaxPath]) {
  UINT n = GetWindowsDirectoryA(out, kMaxPath);
  if (n == 0 || n >= kMaxPath) return false;
  return AppendName(out, run.family == 0 ? "rundll.exe" : "System32\\rundll32.exe");
}

// One shell call with the verb (null: the default one). Returns the system error, 0 on success.
DWORD ExecuteWith(ShellExecuteExFunction execute, const char* verb, const char* file,
                  const char* parameters, Handle* process) {
  SHELLEXECUTEINFOA info;
  std::memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_DDEWAIT | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = verb;
  info.lpFile = file;
  info.lpParameters = parameters && parameters[0] ? parameters : nullptr;
  info.nShow = SW_SHOWDEFAULT;
  if (execute(&info)) {
    process->Reset(info.hProcess);
    return 0;
  }
  DWORD error = GetLastError();
  if (reinterpret_cast<INT_PTR>(info.hInstApp) == SE_ERR_NOASSOC) error = ERROR_NO_ASSOCIATION;
  return error ? error : ERROR_NO_ASSOCIATION;
}

// The shell's entry point, from the system folder.
HMODULE LoadShell(ShellExecuteExFunction* execute) {
  HMODULE shell = LoadSystemLibrary("shell32.dll");
  if (shell && !EntryPoint(shell, "ShellExecuteExA", execute)) {
    FreeLibrary(shell);
    return nullptr;
  }
  return shell;
}

}  // namespace

DWORD Execute(ShellExecuteExFunction execute, const char* file, const char* parameters,
              Handle* process) {
  const DWORD error = ExecuteWith(execute, nullptr, file, parameters, process);
  if (error != kErrorElevationRequired) return error;
  // The program asks for more rights than this process has, and the default verb did not
  // ask the user for them: the verb that does.
  return ExecuteWith(execute, "runas", file, parameters, process);
}

int RunCommandWith(Run& run, ShellExecuteExFunction execute) {
  char program[kMaxPath];
  const char* parameters = SplitCommand(run.header.Command(), program);
  char path[kMaxPath];
  if (!parameters || !CommandPath(run.destination, program, path)) {
    ReportBox(run, kMsgCommandTooLong);
    return 1;
  }

  char file[kMaxPath];
  std::memcpy(file, path, kMaxPath);
  char inf_parameters[2 * kMaxPath + 64];
  switch (KindOfCommand(path)) {
    case CommandKind::kInf:
      if (!RundllPath(run, file)) {
        ReportBox(run, kMsgCommandTooLong);
        return 1;
      }
      FormatText(inf_parameters, sizeof inf_parameters, "%s,InstallHinfSection DefaultInstall 132 %s",
                    run.family == 0 ? "setupx.dll" : "setupapi", path);
      parameters = inf_parameters;
      break;
    case CommandKind::kProgram:
      break;
    case CommandKind::kDocument:
      parameters = nullptr;
      break;
  }

  if (run.remove_temp) {
    DWORD none;
    run.record.complete = ScanProcesses(run, Scan::kRecord, &none);
  }

  Handle started;
  DWORD error = execute ? Execute(execute, file, parameters, &started) : ERROR_MOD_NOT_FOUND;
  if (error == ERROR_NO_ASSOCIATION && !run.remove_temp) {
    // No program opens this kind of file: the system's Open With dialog asks for one.
    char open_with[kMaxPath + 32];
    FormatText(open_with, sizeof open_with, "shell32.dll,OpenAs_RunDLL %s", path);
    error = RundllPath(run, file) ? Execute(execute, file, open_with, &started) : ERROR_BUFFER_OVERFLOW;
  }
  if (error) {
    ReportFile(run, kMsgCommand, error, path, 0, nullptr, true);
    if (run.own_mapped) ReleaseArchive(run);
    return 1;
  }
  if (!run.remove_temp) return 0;

  if (!started.Valid()) {
    // The shell handed the file to a program without a process of its own to wait for (one
    // that was running already): nothing tells when the folder is free. The user is asked to
    // say so, as for any failing wait, and the folder goes after the answer.
    ReportBox(run, kMsgWaitProcess, ERROR_INVALID_HANDLE);
    return 1;
  }
  int code = WaitForCommand(run, &started);
  if (code == 0) DeleteTempFolder(run);
  return code;
}

int RunCommand(Run& run) {
  ShellExecuteExFunction execute = nullptr;
  HMODULE shell = LoadShell(&execute);
  const int code = RunCommandWith(run, shell ? execute : nullptr);
  if (shell) FreeLibrary(shell);
  return code;
}

void DeleteTempFolder(Run& run) {
  if (!run.destination || !run.destination[0]) return;
  // The folder this run made, when it made one: the destination path may name the entry being
  // written in it (a read fault ends the run in the middle of an entry).
  char folder[kMaxPath];
  const char* made = TempFolderMade(run);
  std::memcpy(folder, made ? made : run.destination, kMaxPath);
  // The folder this run made may have been swapped for a link (or another folder) since: its
  // content then is not ours, and only a link in its place is removed, as a link.
  if (!IsOurTempFolder(run, folder)) {
    ReleaseTempFolder(run);
    DWORD attributes = GetFileAttributesA(folder);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
      RemoveLink(folder, attributes);
    return;
  }
  // The folder stays held while it is emptied (it cannot be renamed away and a link put in its
  // place meanwhile) and is let go just before it is removed.
  EmptyFolder(folder);
  ReleaseTempFolder(run);
  if (RemoveDirectoryA(folder)) return;
  // The folder may be the current directory.
  char system[kMaxPath];
  UINT n = GetSystemDirectoryA(system, kMaxPath);
  if (n && n < kMaxPath) SetCurrentDirectoryA(system);
  DWORD attributes = GetFileAttributesA(folder);
  if (attributes != INVALID_FILE_ATTRIBUTES) ClearProtection(folder, attributes);
  if (RemoveDirectoryA(folder)) return;
  // A program that has just ended may hold its file or its current directory here a moment
  // longer than its process handle says (the system closes what it held afterwards).
  for (int attempt = 0; attempt < kRemoveAttempts; ++attempt) {
    Sleep(kRemovePause);
    // Held again, and only while it is still the folder this run made.
    if (!HoldTempFolderAgain(run, folder)) return;
    EmptyFolder(folder);
    ReleaseTempFolder(run);
    if (RemoveDirectoryA(folder) || GetLastError() == ERROR_FILE_NOT_FOUND) return;
  }
}

}  // namespace sfx
