// wdrive: a small console program that starts Windows programs, finds their windows and works
// their controls, for the end-to-end tests (tests/e2e/wdrive.py drives it) and scripts/demo.
// Texts are read and written as the windows hold them: 8-bit bytes in the ANSI code page.
//
//   wdrive serve      reads commands from stdin, one a line, and answers each with one line
//                     (wdrive_protocol.h); one driver process serves a whole test
//   wdrive COMMAND... runs one command and prints its rows, one a line, fields escaped as in
//                     the protocol; exit code 0 on success, 1 with the error on stderr
//
// Commands:
//   start --program P [--cwd DIR] [--cmdline C]
//                                    starts a program (Windows paths) with the driver's own
//                                    environment; answers its process id
//   adopt PID                        counts a program another driver started as started here
//   exitcode PID [--timeout MS]      waits for a started program's end; answers its exit code
//   kill PID                         ends a started program (exit code 1)
//   leftovers                        visible windows of the started programs: handle, pid, class, caption
//   cleanup                          ends every started program still running; answers their ids
//   list                             top-level windows: handle, pid, visible|hidden, class, caption
//   wait [--class C] [--title T] [--pid P] [--timeout MS] [--any] [--until-ended PID]
//                                    waits for a visible top-level window, answers its handle
//                                    (or the error "ended" once the program PID has ended)
//   gone HANDLE [--timeout MS]       waits until the window no longer exists
//   texts HANDLE                     the window and its controls: id, class, state, text
//   click HANDLE (--id N | --text T) presses a button (exact text, '&' ignored)
//   settext HANDLE --id N TEXT       sets an edit control's text
//   check HANDLE --id N 0|1          sets a check box or radio button
//   select HANDLE --id N INDEX       selects a list-box or combo-box line
//   close HANDLE                     sends WM_CLOSE
//   key HANDLE VK                    posts a key press (virtual-key code) to the window
//   rect HANDLE [--id N]             the window's (or a control's) screen rectangle: left,
//                                    top, right, bottom
//   echo FIELD...                    answers its fields (a check of the protocol)
//   quit                             ends the serving driver
//
// Windows are matched to the programs this driver started or adopted and to the processes
// those started (found through their parent process ids), so that a window of another program
// is never taken; --any (and a one-shot run, which has started nothing) matches every process.
//
// A started program gets the driver's environment. Under wine, a program started from a
// Windows program takes wine's own variables (WINEDLLOVERRIDES, ...) from its parent's Unix
// environment whatever the environment block says, so a test that needs other settings for
// them starts a second driver with that environment and lets the first adopt the program.
#include <windows.h>
#include <tlhelp32.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/wdrive/wdrive_protocol.h"

namespace {

using wdrive::Row;
using Rows = std::vector<Row>;

constexpr DWORD kDefaultTimeoutMs = 20000;

// A command's outcome: rows on success, a message on failure.
struct Answer {
  bool ok = true;
  Rows rows;
  std::string error;
};

Answer Fail(const std::string& what) {
  Answer a;
  a.ok = false;
  a.error = what;
  return a;
}

Answer Rows1(const std::string& value) {
  Answer a;
  a.rows.push_back({value});
  return a;
}

// The programs started by this driver and the processes they started, with an open handle
// each: a process id cannot be given to another process while a handle to it is open.
class Programs {
 public:
  Programs() = default;
  Programs(const Programs&) = delete;
  Programs& operator=(const Programs&) = delete;
  ~Programs() {
    for (auto& p : processes_) CloseHandle(p.second);
  }

  void Add(DWORD pid, HANDLE process) { processes_[pid] = process; }
  bool Empty() const { return processes_.empty(); }

  HANDLE Find(DWORD pid) const {
    auto it = processes_.find(pid);
    return it == processes_.end() ? nullptr : it->second;
  }

  bool Owns(DWORD pid) const { return processes_.count(pid) != 0; }

  // Takes in every process whose parent is already known (children of children too). A
  // process older than its "parent" only has the parent's id from an earlier process that
  // ended (ids are given again): it is some other program's, not ours.
  void Refresh() {
    if (processes_.empty()) return;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    std::vector<PROCESSENTRY32> all;
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
      all.push_back(entry);
    CloseHandle(snapshot);
    for (bool grown = true; grown;) {
      grown = false;
      for (const PROCESSENTRY32& e : all) {
        if (Owns(e.th32ProcessID) || !Owns(e.th32ParentProcessID)) continue;
        HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE,
                               e.th32ProcessID);
        if (!h) continue;
        if (StartedBefore(h, processes_[e.th32ParentProcessID])) {
          CloseHandle(h);
          continue;
        }
        processes_[e.th32ProcessID] = h;
        grown = true;
      }
    }
  }

  std::vector<std::pair<DWORD, HANDLE>> All() const {
    return std::vector<std::pair<DWORD, HANDLE>>(processes_.begin(), processes_.end());
  }

 private:
  static bool StartedBefore(HANDLE a, HANDLE b) {
    FILETIME ca, cb, unused1, unused2, unused3;
    if (!GetProcessTimes(a, &ca, &unused1, &unused2, &unused3) ||
        !GetProcessTimes(b, &cb, &unused1, &unused2, &unused3))
      return false;
    return CompareFileTime(&ca, &cb) < 0;
  }

  std::map<DWORD, HANDLE> processes_;
};

struct Driver {
  Programs programs;
  bool serving = false;
  bool quit = false;
};

std::string WindowText(HWND w) {
  int n = GetWindowTextLengthA(w);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  n = GetWindowTextA(w, &s[0], n + 1);
  s.resize(static_cast<size_t>(n < 0 ? 0 : n));
  return s;
}

std::string ClassName(HWND w) {
  char buf[256] = {};
  GetClassNameA(w, buf, sizeof buf);
  return buf;
}

std::string WithoutAmpersands(const std::string& s) {
  std::string r;
  for (char c : s)
    if (c != '&') r += c;
  return r;
}

std::string HandleText(HWND w) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%p", static_cast<void*>(w));
  return buf;
}

HWND ParseHandle(const std::string& s) {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoull(s.c_str(), nullptr, 16)));
}

DWORD WindowPid(HWND w) {
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  return pid;
}

// Command arguments: args[0] is the command; options are "--name value" pairs after it.
class Args {
 public:
  explicit Args(const Row& args) : args_(args) {}
  size_t Size() const { return args_.size(); }
  const std::string& operator[](size_t i) const { return args_[i]; }
  const std::string& Last() const { return args_.back(); }

  const std::string* Option(const char* name) const {
    for (size_t i = 1; i + 1 < args_.size(); ++i)
      if (args_[i] == name) return &args_[i + 1];
    return nullptr;
  }
  bool Flag(const char* name) const {
    for (size_t i = 1; i < args_.size(); ++i)
      if (args_[i] == name) return true;
    return false;
  }
  DWORD Timeout() const {
    const std::string* t = Option("--timeout");
    return t ? static_cast<DWORD>(std::strtoul(t->c_str(), nullptr, 10)) : kDefaultTimeoutMs;
  }

 private:
  const Row& args_;
};

// ---- windows ----

struct TopQuery {
  const std::string* cls = nullptr;
  const std::string* title = nullptr;
  DWORD pid = 0;
  const Programs* programs = nullptr;  // null: any process
  HWND found = nullptr;
};

BOOL CALLBACK MatchTop(HWND w, LPARAM lp) {
  TopQuery* q = reinterpret_cast<TopQuery*>(lp);
  if (!IsWindowVisible(w)) return TRUE;
  if (q->cls && ClassName(w) != *q->cls) return TRUE;
  if (q->title && WindowText(w) != *q->title) return TRUE;
  DWORD pid = WindowPid(w);
  if (q->pid && pid != q->pid) return TRUE;
  if (q->programs && !q->programs->Owns(pid)) return TRUE;
  q->found = w;
  return FALSE;
}

BOOL CALLBACK CollectTop(HWND w, LPARAM lp) {
  reinterpret_cast<std::vector<HWND>*>(lp)->push_back(w);
  return TRUE;
}

std::vector<HWND> TopWindows() {
  std::vector<HWND> all;
  EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&all));
  return all;
}

// An owner-drawn list box without LBS_HASSTRINGS keeps a number a line, not a text.
bool HoldsStrings(HWND w) {
  LONG_PTR style = GetWindowLongPtrA(w, GWL_STYLE);
  return (style & LBS_HASSTRINGS) || !(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE));
}

// One line of a list box in the ANSI code page. Read through the wide messages: under wine,
// LB_GETTEXT sent to another process's list box as ANSI answers the wide text, twice as many
// bytes as LB_GETTEXTLEN promises, and overruns the buffer.
std::string ListBoxLine(HWND w, WPARAM i) {
  LRESULT len = SendMessageW(w, LB_GETTEXTLEN, i, 0);
  if (len < 0) return std::string();
  std::wstring wide(static_cast<size_t>(len) + 1, L'\0');
  LRESULT got = SendMessageW(w, LB_GETTEXT, i, reinterpret_cast<LPARAM>(&wide[0]));
  if (got < 0) return std::string();
  wide.resize(static_cast<size_t>(got < len ? got : len));
  if (wide.empty()) return std::string();
  int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string line(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), &line[0], n,
                        nullptr, nullptr);
  return line;
}

// An edit control's text: under wine the control keeps it in its own buffer, which another
// process reads only through WM_GETTEXT (wide, like the list-box lines above).
std::string EditText(HWND w) {
  LRESULT len = SendMessageW(w, WM_GETTEXTLENGTH, 0, 0);
  if (len <= 0) return std::string();
  std::wstring wide(static_cast<size_t>(len) + 1, L'\0');
  LRESULT got = SendMessageW(w, WM_GETTEXT, wide.size(), reinterpret_cast<LPARAM>(&wide[0]));
  wide.resize(static_cast<size_t>(got > 0 && got < len ? got : (got > 0 ? len : 0)));
  if (wide.empty()) return std::string();
  int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string text(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), &text[0], n,
                        nullptr, nullptr);
  return text;
}

BOOL CALLBACK ListChild(HWND w, LPARAM lp) {
  std::string cls = ClassName(w);
  std::string text = _stricmp(cls.c_str(), "Edit") == 0 ? EditText(w) : WindowText(w);
  std::string state;
  state += IsWindowVisible(w) ? 'v' : '-';
  state += IsWindowEnabled(w) ? 'e' : '-';
  if (_stricmp(cls.c_str(), "Button") == 0) {
    LRESULT c = SendMessageA(w, BM_GETCHECK, 0, 0);
    state += c == BST_CHECKED ? 'x' : '-';
  }
  // List boxes that hold strings: their lines, joined by '|'.
  if (_stricmp(cls.c_str(), "ListBox") == 0 && HoldsStrings(w)) {
    LRESULT n = SendMessageA(w, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) text += (i ? "|" : "") + ListBoxLine(w, static_cast<WPARAM>(i));
  }
  reinterpret_cast<Rows*>(lp)->push_back({std::to_string(GetDlgCtrlID(w)), cls, state, text});
  return TRUE;
}

struct ButtonQuery {
  std::string text;
  HWND found = nullptr;
};

BOOL CALLBACK MatchButton(HWND w, LPARAM lp) {
  ButtonQuery* q = reinterpret_cast<ButtonQuery*>(lp);
  if (WithoutAmpersands(WindowText(w)) == WithoutAmpersands(q->text)) {
    q->found = w;
    return FALSE;
  }
  return TRUE;
}

HWND Control(HWND parent, const Args& args) {
  if (const std::string* id = args.Option("--id")) return GetDlgItem(parent, std::atoi(id->c_str()));
  if (const std::string* text = args.Option("--text")) {
    ButtonQuery q;
    q.text = *text;
    EnumChildWindows(parent, MatchButton, reinterpret_cast<LPARAM>(&q));
    return q.found;
  }
  return nullptr;
}

// ---- programs ----

Answer Start(Driver& d, const Args& args) {
  const std::string* program = args.Option("--program");
  if (!program) return Fail("start: --program is missing");
  const std::string* cwd = args.Option("--cwd");
  const std::string* given = args.Option("--cmdline");
  std::string cmdline = given ? *given : "\"" + *program + "\"";

  // The program's standard handles go nowhere: it must neither write into the driver's
  // answers nor keep the test's pipes open.
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &sa, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = si.hStdOutput = si.hStdError = nul;
  PROCESS_INFORMATION pi = {};
  // Wine now and then fails to bring a new process up and answers ERROR_INTERNAL_ERROR; the
  // same start tried again succeeds (a CI run saw it twice, on two programs that both
  // started on the next run). Any other error is the answer.
  BOOL ok = FALSE;
  DWORD error = 0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (attempt > 0) Sleep(200);
    ok = CreateProcessA(program->c_str(), &cmdline[0], nullptr, nullptr, TRUE, 0, nullptr,
                        cwd ? cwd->c_str() : nullptr, &si, &pi);
    error = GetLastError();
    if (ok || error != ERROR_INTERNAL_ERROR) break;
  }
  if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  if (!ok) return Fail("cannot start " + *program + " (error " + std::to_string(error) + ")");
  CloseHandle(pi.hThread);
  d.programs.Add(pi.dwProcessId, pi.hProcess);
  return Rows1(std::to_string(pi.dwProcessId));
}

Answer Adopt(Driver& d, const Args& args) {
  if (args.Size() < 2) return Fail("adopt: missing process id");
  DWORD pid = static_cast<DWORD>(std::strtoul(args[1].c_str(), nullptr, 10));
  if (d.programs.Owns(pid)) return Answer();
  HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE, pid);
  if (!h) return Fail("no process " + args[1]);
  d.programs.Add(pid, h);
  return Answer();
}

HANDLE StartedProcess(const Driver& d, const Args& args) {
  if (args.Size() < 2) return nullptr;
  return d.programs.Find(static_cast<DWORD>(std::strtoul(args[1].c_str(), nullptr, 10)));
}

Answer ExitCode(const Driver& d, const Args& args) {
  HANDLE h = StartedProcess(d, args);
  if (!h) return Fail("not a program started here");
  if (WaitForSingleObject(h, args.Timeout()) != WAIT_OBJECT_0) return Fail("still running");
  DWORD code = 0;
  GetExitCodeProcess(h, &code);
  return Rows1(std::to_string(code));
}

bool Running(HANDLE h) { return WaitForSingleObject(h, 0) == WAIT_TIMEOUT; }

void End(HANDLE h) {
  if (!Running(h)) return;
  TerminateProcess(h, 1);
  WaitForSingleObject(h, 10000);
}

Answer Kill(const Driver& d, const Args& args) {
  HANDLE h = StartedProcess(d, args);
  if (!h) return Fail("not a program started here");
  End(h);
  return Answer();
}

Answer Leftovers(Driver& d) {
  d.programs.Refresh();
  Answer a;
  for (HWND w : TopWindows()) {
    DWORD pid = WindowPid(w);
    if (!IsWindowVisible(w) || !d.programs.Owns(pid)) continue;
    HANDLE h = d.programs.Find(pid);
    if (h && !Running(h)) continue;  // a window being torn down with its process
    a.rows.push_back({HandleText(w), std::to_string(pid), ClassName(w), WindowText(w)});
  }
  return a;
}

Answer Cleanup(Driver& d) {
  d.programs.Refresh();
  Answer a;
  for (auto& p : d.programs.All()) {
    if (!Running(p.second)) continue;
    End(p.second);
    a.rows.push_back({std::to_string(p.first)});
  }
  return a;
}

// ---- one command ----

Answer Wait(Driver& d, const Args& args) {
  TopQuery q;
  q.cls = args.Option("--class");
  q.title = args.Option("--title");
  if (const std::string* pid = args.Option("--pid"))
    q.pid = static_cast<DWORD>(std::strtoul(pid->c_str(), nullptr, 10));
  bool any = args.Flag("--any") || !d.serving;
  if (!any) q.programs = &d.programs;
  // --until-ended PID: the wait also ends when that program (one started here) has ended
  // without showing the window; the answer is then "ended".
  HANDLE watched = nullptr;
  if (const std::string* until = args.Option("--until-ended")) {
    watched = d.programs.Find(static_cast<DWORD>(std::strtoul(until->c_str(), nullptr, 10)));
    if (!watched) return Fail("not a program started here");
  }
  DWORD limit = args.Timeout();
  DWORD start = GetTickCount();
  for (;;) {
    if (!any) d.programs.Refresh();
    EnumWindows(MatchTop, reinterpret_cast<LPARAM>(&q));
    if (q.found) return Rows1(HandleText(q.found));
    if (watched && !Running(watched)) return Fail("ended");
    if (GetTickCount() - start > limit)
      return Fail(any ? "no such window" : "no such window of the programs started here");
    Sleep(100);
  }
}

Answer Run(Driver& d, const Row& fields) {
  Args args(fields);
  if (args.Size() == 0) return Fail("empty command");
  const std::string& cmd = args[0];
  if (cmd == "echo") {
    Answer a;
    a.rows.push_back(Row(fields.begin() + 1, fields.end()));
    return a;
  }
  if (cmd == "quit") {
    d.quit = true;
    return Answer();
  }
  if (cmd == "start") return Start(d, args);
  if (cmd == "adopt") return Adopt(d, args);
  if (cmd == "exitcode") return ExitCode(d, args);
  if (cmd == "kill") return Kill(d, args);
  if (cmd == "leftovers") return Leftovers(d);
  if (cmd == "cleanup") return Cleanup(d);
  if (cmd == "list") {
    Answer a;
    for (HWND w : TopWindows())
      a.rows.push_back({HandleText(w), std::to_string(WindowPid(w)),
                        IsWindowVisible(w) ? "visible" : "hidden", ClassName(w), WindowText(w)});
    return a;
  }
  if (cmd == "wait") return Wait(d, args);

  static const char* const kWindowCommands[] = {"gone",     "texts", "close", "key",
                                                "click",    "settext", "check", "select",
                                                "rect"};
  bool known = false;
  for (const char* name : kWindowCommands) known = known || cmd == name;
  if (!known) return Fail("unknown command " + cmd);
  if (args.Size() < 2) return Fail("missing window handle");
  HWND w = ParseHandle(args[1]);
  if (cmd == "gone") {
    DWORD limit = args.Timeout();
    DWORD start = GetTickCount();
    while (IsWindow(w)) {
      if (GetTickCount() - start > limit) return Fail("window still there");
      Sleep(100);
    }
    return Answer();
  }
  if (!IsWindow(w)) return Fail("no such window");
  if (cmd == "texts") {
    Answer a;
    a.rows.push_back({"0", ClassName(w), "v", WindowText(w)});
    EnumChildWindows(w, ListChild, reinterpret_cast<LPARAM>(&a.rows));
    return a;
  }
  if (cmd == "rect") {
    HWND target = args.Option("--id") ? Control(w, args) : w;
    RECT r;
    if (!target || !GetWindowRect(target, &r)) return Fail("no such control");
    Answer a;
    a.rows.push_back({std::to_string(r.left), std::to_string(r.top), std::to_string(r.right),
                      std::to_string(r.bottom)});
    return a;
  }
  if (cmd == "close") {
    PostMessageA(w, WM_CLOSE, 0, 0);
    return Answer();
  }
  if (cmd == "key") {
    if (args.Size() < 3) return Fail("missing key");
    WPARAM vk = static_cast<WPARAM>(std::atoi(args[2].c_str()));
    PostMessageA(w, WM_KEYDOWN, vk, 0);
    PostMessageA(w, WM_KEYUP, vk, 0);
    return Answer();
  }
  HWND c = Control(w, args);
  if (!c) return Fail("no such control");
  if (cmd == "click") {
    // Posted, not sent: a click may open a modal dialog and must not block the driver.
    PostMessageA(c, BM_CLICK, 0, 0);
    return Answer();
  }
  if (cmd == "settext") {
    SendMessageA(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(args.Last().c_str()));
    return Answer();
  }
  if (cmd == "check") {
    SendMessageA(c, BM_SETCHECK, std::atoi(args.Last().c_str()) ? BST_CHECKED : BST_UNCHECKED, 0);
    return Answer();
  }
  if (cmd == "select") {
    WPARAM i = static_cast<WPARAM>(std::atoi(args.Last().c_str()));
    bool combo = _stricmp(ClassName(c).c_str(), "ComboBox") == 0;
    SendMessageA(c, combo ? CB_SETCURSEL : LB_SETCURSEL, i, 0);
    SendMessageA(GetParent(c), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(c), combo ? CBN_SELCHANGE : LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(c));
    return Answer();
  }
  return Fail("unknown command " + cmd);  // listed above but not handled: a driver bug
}

void Write(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fflush(stdout);
}

// Reads one line (without its LF and a CR before it); false at the end of the input.
bool ReadLine(std::string& line) {
  line.clear();
  int c;
  while ((c = std::getc(stdin)) != EOF) {
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  if (c == EOF && line.empty()) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

int Serve() {
  Driver d;
  d.serving = true;
  // Programs started later must not inherit the driver's pipes.
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE})
    SetHandleInformation(GetStdHandle(which), HANDLE_FLAG_INHERIT, 0);
  std::string line;
  Row fields;
  while (!d.quit && ReadLine(line)) {
    if (!wdrive::ParseCommand(line, fields)) {
      Write(wdrive::ErrorAnswer("malformed command line"));
      continue;
    }
    Answer a = Run(d, fields);
    Write(a.ok ? wdrive::OkAnswer(a.rows) : wdrive::ErrorAnswer(a.error));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  if (argc < 2) {
    std::fprintf(stderr, "wdrive: usage: see the comment at the top of wdrive.cpp\n");
    return 1;
  }
  if (argc == 2 && std::strcmp(argv[1], "serve") == 0) return Serve();
  Driver d;
  Answer a = Run(d, Row(argv + 1, argv + argc));
  if (!a.ok) {
    std::fprintf(stderr, "wdrive: %s\n", a.error.c_str());
    return 1;
  }
  for (const Row& row : a.rows) Write(wdrive::JoinRow(row) + "\n");
  return 0;
}
