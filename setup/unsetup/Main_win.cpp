// unsetup's entry: removes what one installation made, as its uninstall log records it.
//
//   unsetup.exe [/s] LOG      LOG: the path of a DelList*.lst; /s: no window, no question
//
// With a window it shows the log's product, date and path with the log's texts, asks once,
// shows progress while it works and a summary of what stayed at the end. Exit codes:
//   0 everything was undone          1 undone; some entries were kept (see the summary)
//   2 the user said no: nothing changed
//   3 the log is missing, unreadable or damaged: nothing changed
//   4 the system refused something (a file in use, no rights): the log and the uninstaller's
//     entry stay so it can run again
//   5 another uninstaller is running  6 no log named on the command line
//
// The program's own file is usually one of the installation's files. A program cannot
// delete its own running file, so when the plan names it, the program copies itself into
// the temporary folder and runs the copy with the same request ("/from" passes the
// original's process and a pipe). The copy does the work, sends its exit code back through
// the pipe (the original ends with it), waits for the original to end and then removes its
// file and the folders that held it. The copy stays in the temporary folder.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "setup/base/DllSearch_win.h"
#include "setup/base/Error.h"
#include "setup/system/CommandLine.h"
#include "setup/unsetup/Uninstall_win.h"
#include "setup/unsetup/UninstallPlan.h"

namespace {

enum TExitCode {
  kDone = 0,
  kKept = 1,
  kCancelled = 2,
  kRefused = 3,
  kFailed = 4,
  kBusy = 5,
  kUsage = 6,
};

// Control ids (the window driver of the tests finds them by these).
enum : int {
  kIdHeading = 101,
  kIdIntro = 102,
  kIdTitle = 103,
  kIdDate = 104,
  kIdLog = 105,
  kIdQuestion = 106,
  kIdStep = 202,
  kIdItem = 203,
  kIdBarFrame = 204,
  kIdBar = 205,
  kIdSummary = 302,
};

constexpr int kWidth = 480;
constexpr int kHeight = 340;

struct TArgs {
  bool Silent = false;
  std::string Log;
  HANDLE Original = nullptr;  // the process this copy was started by
  HANDLE Pipe = nullptr;      // where the exit code goes
  std::string OriginalFile;   // the original's program file
};

TArgs ParseArgs() {
  TArgs a;
  const std::string line = GetCommandLineA();
  for (int n = 1;; ++n) {
    const std::string t = CommandToken(line, n);
    if (t.empty()) break;
    if (lstrcmpiA(t.c_str(), "/s") == 0) {
      a.Silent = true;
    } else if (t == "/from") {
      a.Original = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strtoull(CommandToken(line, n + 1).c_str(), nullptr, 10)));
      a.Pipe = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strtoull(CommandToken(line, n + 2).c_str(), nullptr, 10)));
      a.OriginalFile = CommandToken(line, n + 3);
      n += 3;
    } else if (a.Log.empty()) {
      a.Log = t;
    }
  }
  return a;
}

std::string ProgramPath() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::string(path, n) : std::string();
}

// The step's line on the progress page.
int StepText(const TUndoStep& s) {
  switch (s.Kind) {
    case TUndoKind::Association: return 19;
    case TUndoKind::ShortCut:
    case TUndoKind::ShortCutFolder: return 17;
    case TUndoKind::Group: return 18;
    case TUndoKind::RegistryKey:
    case TUndoKind::UninstallEntry: return 20;
    case TUndoKind::File: return s.Backup.empty() ? 21 : 22;
    case TUndoKind::Folder:
    case TUndoKind::Log: return 23;
  }
  return 21;
}

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// The one uninstall: the log, its plan, the work and its outcome.
class TUninstall {
 public:
  TUninstall(const TArgs& args) : args_(args) {}

  // Loads and plans; a log that cannot be used throws TSetupError with the message the
  // user reads.
  void Prepare() {
    logPath_ = FullLogPath(args_.Log);
    if (log_.Load(logPath_) != TLogFileStatus::kOk)
      throw TSetupError(UninstallText(log_, 38) + "\r" + logPath_);
    logWritten_ = LastWriteTicks(logPath_);
    const TPlanContext context = SystemPlanContext(logPath_, others_);
    try {
      plan_ = MakeUninstallPlan(log_, context);
    } catch (const TSetupError& damage) {
      throw TSetupError(UninstallText(log_, 39) + "\r" + logPath_ + "\r\r" + damage.what());
    }
  }

  // True when the plan removes this program's own file.
  bool RemovesProgram() const {
    const std::string self = ProgramPath();
    for (const TUndoStep& s : plan_.Steps)
      if (s.Kind == TUndoKind::File && lstrcmpiA(s.Path.c_str(), self.c_str()) == 0) return true;
    return false;
  }

  int Run(const std::function<void(size_t, size_t, const TUndoStep&)>& progress) {
    TUndoEnv env;
    env.LogWritten = logWritten_;
    env.Progress = progress;
    if (args_.Original != nullptr) env.Deferred = args_.OriginalFile;
    kept_ = plan_.Skipped;
    TDeferredSteps deferred;
    const bool ok = RunUninstallPlan(plan_, env, kept_, deferred);
    const int code = !ok ? kFailed : kept_.empty() ? kDone : kKept;
    if (args_.Original != nullptr) {
      // The original ends with the code; then its file can go.
      if (args_.Pipe != nullptr) {
        DWORD put = 0;
        const DWORD value = static_cast<DWORD>(code);
        WriteFile(args_.Pipe, &value, sizeof value, &put, nullptr);
        CloseHandle(args_.Pipe);
      }
      WaitForSingleObject(args_.Original, 60000);
      CloseHandle(args_.Original);
      FinishDeferred(deferred, logWritten_);
    }
    return code;
  }

  std::string Text(int n) const { return UninstallText(log_, n); }
  const TUninstallPlan& Plan() const { return plan_; }
  const std::string& LogPath() const { return logPath_; }
  std::string Summary() const { return SummaryText(log_, kept_); }

 private:
  TArgs args_;
  std::string logPath_;
  TUninstallLogReader log_;
  std::vector<std::unique_ptr<TUninstallLogReader>> others_;
  TUninstallPlan plan_;
  std::vector<TKeptItem> kept_;
  uint64_t logWritten_ = 0;
};

// Runs a copy of this program from the temporary folder with the same request and returns
// its exit code; -1 when the copy could not be started.
int RunFromCopy(const TArgs& args, const std::string& logPath) {
  char temp[MAX_PATH];
  const DWORD n = GetTempPathA(MAX_PATH, temp);
  if (n == 0 || n >= MAX_PATH) return -1;
  const std::string copy =
      std::string(temp, n) + "unsetup-" + std::to_string(GetCurrentProcessId()) + ".exe";
  if (!CopyFileA(ProgramPath().c_str(), copy.c_str(), FALSE)) return -1;

  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  // The copy removes itself: a handle that deletes its file when closed, inherited by the
  // copy, closes when the copy ends (this process closes its own once the copy runs). Where
  // the file cannot be opened so, it goes at the next restart.
  const HANDLE remover = CreateFileA(copy.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                     &inherit, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (remover == INVALID_HANDLE_VALUE)
    MoveFileExA(copy.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  HANDLE readEnd = nullptr, writeEnd = nullptr, self = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
    if (remover != INVALID_HANDLE_VALUE) CloseHandle(remover);
    DeleteFileA(copy.c_str());
    return -1;
  }
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                  SYNCHRONIZE | PROCESS_QUERY_INFORMATION, TRUE, 0);
  std::string command = "\"" + copy + "\" /from " +
                        std::to_string(reinterpret_cast<uintptr_t>(self)) + " " +
                        std::to_string(reinterpret_cast<uintptr_t>(writeEnd)) + " \"" +
                        ProgramPath() + "\"" +
                        (args.Silent ? " /s" : "") + " \"" + logPath + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::vector<char> buffer(command.begin(), command.end());
  buffer.push_back('\0');
  const BOOL started = CreateProcessA(copy.c_str(), buffer.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, temp, &si, &pi);
  CloseHandle(writeEnd);
  if (self != nullptr) CloseHandle(self);
  if (remover != INVALID_HANDLE_VALUE) CloseHandle(remover);
  if (!started) {
    CloseHandle(readEnd);
    DeleteFileA(copy.c_str());
    return -1;
  }
  CloseHandle(pi.hThread);
  DWORD code = kFailed, got = 0;
  if (!ReadFile(readEnd, &code, sizeof code, &got, nullptr) || got != sizeof code) {
    // The copy ended without a word (or the user said no): its own exit code tells.
    WaitForSingleObject(pi.hProcess, INFINITE);
    GetExitCodeProcess(pi.hProcess, &code);
  }
  CloseHandle(readEnd);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}

// ---- the window ----

class TWindow {
 public:
  TWindow(HINSTANCE instance, TUninstall& work) : instance_(instance), work_(work) {}

  int Show() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance_;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "ParvaneUninstall";
    RegisterClassA(&wc);
    RECT r = {0, 0, kWidth, kHeight};
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    AdjustWindowRect(&r, style, FALSE);
    const int w = r.right - r.left, h = r.bottom - r.top;
    window_ = CreateWindowExA(0, wc.lpszClassName, work_.Text(1).c_str(), style,
                              (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                              (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h, nullptr, nullptr,
                              instance_, this);
    if (window_ == nullptr) return kFailed;
    font_ = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    FirstPage();
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
      if (IsDialogMessageA(window_, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    return code_;
  }

 private:
  HWND Add(const char* cls, int id, const std::string& text, DWORD style, int x, int y, int w,
           int h, DWORD exStyle = 0) {
    HWND c = CreateWindowExA(exStyle, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, w,
                             h, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                             instance_, nullptr);
    SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    controls_.push_back(c);
    return c;
  }

  void Clear() {
    for (HWND c : controls_) DestroyWindow(c);
    controls_.clear();
  }

  void FirstPage() {
    const TUninstallPlan& plan = work_.Plan();
    Add("STATIC", kIdHeading, work_.Text(2), SS_LEFT | SS_NOPREFIX, 16, 14, kWidth - 32, 18);
    Add("STATIC", kIdIntro, work_.Text(3) + "\r\n\r\n" + work_.Text(4), SS_LEFT | SS_NOPREFIX, 16,
        40, kWidth - 32, 84);
    Add("STATIC", 0, work_.Text(6), SS_LEFT, 16, 136, 120, 16);
    Add("STATIC", kIdTitle, plan.Title, SS_LEFT | SS_NOPREFIX, 140, 136, kWidth - 156, 16);
    Add("STATIC", 0, work_.Text(7), SS_LEFT, 16, 156, 120, 16);
    Add("STATIC", kIdDate, plan.Date + " " + plan.Time, SS_LEFT | SS_NOPREFIX, 140, 156,
        kWidth - 156, 16);
    Add("STATIC", 0, work_.Text(8), SS_LEFT, 16, 176, 120, 16);
    Add("STATIC", kIdLog, work_.LogPath(), SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS, 140, 176,
        kWidth - 156, 16);
    Add("STATIC", kIdQuestion, work_.Text(5), SS_LEFT | SS_NOPREFIX, 16, 216, kWidth - 32, 36);
    HWND remove = Add("BUTTON", IDOK, work_.Text(9), BS_DEFPUSHBUTTON | WS_TABSTOP,
                      kWidth - 208, kHeight - 40, 92, 26);
    Add("BUTTON", IDCANCEL, work_.Text(10), BS_PUSHBUTTON | WS_TABSTOP, kWidth - 108,
        kHeight - 40, 92, 26);
    SetFocus(remove);
    page_ = 1;
  }

  void ProgressPage() {
    Clear();
    Add("STATIC", kIdHeading, work_.Text(15), SS_LEFT | SS_NOPREFIX, 16, 14, kWidth - 32, 18);
    Add("STATIC", kIdStep, "", SS_LEFT | SS_NOPREFIX, 16, 60, kWidth - 32, 18);
    Add("STATIC", 0, work_.Text(16), SS_LEFT, 16, 90, kWidth - 32, 16);
    Add("STATIC", kIdItem, "", SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS, 16, 108, kWidth - 32, 16);
    Add("STATIC", kIdBarFrame, "", SS_BLACKFRAME, 16, 140, kWidth - 32, 20);
    bar_ = Add("STATIC", kIdBar, "", SS_GRAYRECT, 18, 142, 0, 16);
    page_ = 2;
    UpdateWindow(window_);
  }

  void LastPage() {
    Clear();
    Add("STATIC", kIdHeading, work_.Text(29), SS_LEFT | SS_NOPREFIX, 16, 14, kWidth - 32, 18);
    // The summary, one line a list line: what stayed and why, scrolled when long.
    HWND list = Add("LISTBOX", kIdSummary, "",
                    LBS_NOINTEGRALHEIGHT | LBS_NOSEL | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP, 16,
                    40, kWidth - 32, kHeight - 100, WS_EX_CLIENTEDGE);
    const std::string summary = work_.Summary();
    HDC dc = GetDC(list);
    HGDIOBJ old = SelectObject(dc, font_);
    LONG widest = 0;
    for (size_t at = 0; at < summary.size();) {
      size_t end = summary.find("\r\n", at);
      if (end == std::string::npos) end = summary.size();
      const std::string line = summary.substr(at, end - at);
      SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
      SIZE size = {};
      GetTextExtentPoint32A(dc, line.c_str(), static_cast<int>(line.size()), &size);
      if (size.cx > widest) widest = size.cx;
      at = end + 2;
    }
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    SendMessageA(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + 8), 0);
    HWND close = Add("BUTTON", IDOK, work_.Text(14), BS_DEFPUSHBUTTON | WS_TABSTOP,
                     kWidth - 108, kHeight - 40, 92, 26);
    SetFocus(close);
    page_ = 3;
    // The caption changes last: the page is whole once it shows.
    SetWindowTextA(window_, work_.Text(29).c_str());
  }

  void Remove() {
    ProgressPage();
    code_ = work_.Run([this](size_t i, size_t count, const TUndoStep& s) {
      SetDlgItemTextA(window_, kIdStep, work_.Text(StepText(s)).c_str());
      SetDlgItemTextA(window_, kIdItem, s.Path.c_str());
      const int full = kWidth - 36;
      const int w = count == 0 ? full : static_cast<int>(full * (i + 1) / count);
      SetWindowPos(bar_, nullptr, 0, 0, w, 16, SWP_NOMOVE | SWP_NOZORDER);
      UpdateWindow(window_);
      Pump();
    });
    LastPage();
  }

  LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED) break;
        if (LOWORD(wParam) == IDOK && page_ == 1) {
          Remove();
        } else if (LOWORD(wParam) == IDOK && page_ == 3) {
          DestroyWindow(window_);
        } else if (LOWORD(wParam) == IDCANCEL && page_ == 1) {
          code_ = kCancelled;
          DestroyWindow(window_);
        }
        return 0;
      case WM_CLOSE:
        if (page_ == 2) return 0;  // the work is not stopped halfway
        if (page_ == 1) code_ = kCancelled;
        DestroyWindow(window_);
        return 0;
      case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window_, message, wParam, lParam);
  }

  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      auto* self = static_cast<TWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
      SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      self->window_ = window;
    }
    auto* self = reinterpret_cast<TWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    try {
      return self->Message(message, wParam, lParam);
    } catch (const std::exception& e) {
      // Nothing may leave a window procedure: the message is shown, and the run ends as one
      // the system refused, so the log and the uninstaller's entry stay for another run.
      MessageBoxA(window, e.what(), self->work_.Text(37).c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
      self->code_ = kFailed;
      DestroyWindow(window);
      return 0;
    }
  }

  HINSTANCE instance_;
  TUninstall& work_;
  HWND window_ = nullptr;
  HWND bar_ = nullptr;
  HFONT font_ = nullptr;
  std::vector<HWND> controls_;
  int page_ = 0;
  int code_ = kCancelled;
};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // Before anything can load a DLL: none is ever taken from the program's own folder.
  RestrictDllSearch();
  const TArgs args = ParseArgs();
  TUninstall work(args);
  if (args.Log.empty()) {
    if (!args.Silent)
      MessageBoxA(nullptr, "Usage: unsetup [/s] <path of the uninstall log>", UninstallText(TUninstallLogReader(), 37).c_str(),
                  MB_OK | MB_ICONERROR);
    return kUsage;
  }
  try {
    work.Prepare();
  } catch (const std::exception& e) {
    if (!args.Silent) MessageBoxA(nullptr, e.what(), work.Text(37).c_str(), MB_OK | MB_ICONERROR);
    return kRefused;
  }
  // One uninstaller at a time.
  HANDLE single = CreateMutexA(nullptr, FALSE, "ParvaneUninstaller");
  if (single != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
    if (!args.Silent) MessageBoxA(nullptr, work.Text(42).c_str(), work.Text(37).c_str(), MB_OK | MB_ICONERROR);
    CloseHandle(single);
    return kBusy;
  }
  if (args.Original == nullptr && work.RemovesProgram()) {
    if (single != nullptr) CloseHandle(single);
    const int code = RunFromCopy(args, work.LogPath());
    if (code >= 0) return code;
    single = CreateMutexA(nullptr, FALSE, "ParvaneUninstaller");
  }
  int code = kFailed;
  if (args.Silent) {
    try {
      code = work.Run(nullptr);
    } catch (const std::exception&) {
      // No window to tell it in: the exit code says the log stays for another run.
    }
  } else {
    TWindow window(instance, work);
    code = window.Show();
  }
  if (single != nullptr) CloseHandle(single);
  return code;
}
