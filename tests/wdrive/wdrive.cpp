// wdrive: a small console program that finds windows and works their controls, for the
// end-to-end tests (tests/e2e/wdrive.py wraps it). Texts are read and written as the
// windows hold them: 8-bit bytes in the ANSI code page.
//
//   wdrive list                                 top-level windows: handle, pid, class, caption
//   wdrive wait [--class C] [--title T] [--pid P] [--timeout MS]
//                                               waits for a visible top-level window, prints its handle
//   wdrive gone HANDLE [--timeout MS]           waits until the window no longer exists
//   wdrive texts HANDLE                         the window and its controls: id, class, state, text
//   wdrive click HANDLE (--id N | --text T)     presses a button (exact text, '&' ignored)
//   wdrive settext HANDLE --id N TEXT           sets an edit control's text
//   wdrive check HANDLE --id N 0|1              sets a check box or radio button
//   wdrive select HANDLE --id N INDEX           selects a list-box or combo-box line
//   wdrive close HANDLE                         sends WM_CLOSE
//   wdrive key HANDLE VK                        posts a key press (virtual-key code) to the window
// Exit code 0 on success, 1 when the window or control is not found (or the wait ran out).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Query {
  const char* cls = nullptr;
  const char* title = nullptr;
  DWORD pid = 0;
  HWND found = nullptr;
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

BOOL CALLBACK MatchTop(HWND w, LPARAM lp) {
  Query* q = reinterpret_cast<Query*>(lp);
  if (!IsWindowVisible(w)) return TRUE;
  if (q->cls && ClassName(w) != q->cls) return TRUE;
  if (q->title && WindowText(w) != q->title) return TRUE;
  if (q->pid) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != q->pid) return TRUE;
  }
  q->found = w;
  return FALSE;
}

BOOL CALLBACK ListTop(HWND w, LPARAM) {
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  std::printf("%p\t%lu\t%s\t%s\t%s\n", static_cast<void*>(w), static_cast<unsigned long>(pid),
              IsWindowVisible(w) ? "visible" : "hidden", ClassName(w).c_str(), WindowText(w).c_str());
  return TRUE;
}

BOOL CALLBACK ListChild(HWND w, LPARAM) {
  LONG style = GetWindowLongA(w, GWL_STYLE);
  std::string cls = ClassName(w);
  std::string text = WindowText(w);
  std::string state;
  state += IsWindowVisible(w) ? 'v' : '-';
  state += IsWindowEnabled(w) ? 'e' : '-';
  if (_stricmp(cls.c_str(), "Button") == 0) {
    LRESULT c = SendMessageA(w, BM_GETCHECK, 0, 0);
    state += c == BST_CHECKED ? 'x' : '-';
  }
  (void)style;
  // Edit controls and list boxes: show their contents too.
  if (_stricmp(cls.c_str(), "ListBox") == 0) {
    LRESULT n = SendMessageA(w, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      LRESULT len = SendMessageA(w, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
      if (len < 0) continue;
      std::string item(static_cast<size_t>(len) + 1, '\0');
      SendMessageA(w, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item[0]));
      item.resize(static_cast<size_t>(len));
      text += (i ? "|" : "") + item;
    }
  }
  for (char& c : text)
    if (c == '\r') c = '\x01';  // keep one control a line: CR shown as \x01, LF as \x02
    else if (c == '\n') c = '\x02';
  std::printf("%d\t%s\t%s\t%s\n", GetDlgCtrlID(w), cls.c_str(), state.c_str(), text.c_str());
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

HWND ParseHandle(const char* s) {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoull(s, nullptr, 16)));
}

const char* Option(int argc, char** argv, const char* name) {
  for (int i = 2; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
  return nullptr;
}

int Fail(const char* what) {
  std::fprintf(stderr, "wdrive: %s\n", what);
  return 1;
}

HWND Control(HWND parent, int argc, char** argv) {
  if (const char* id = Option(argc, argv, "--id")) return GetDlgItem(parent, std::atoi(id));
  if (const char* text = Option(argc, argv, "--text")) {
    ButtonQuery q;
    q.text = text;
    EnumChildWindows(parent, MatchButton, reinterpret_cast<LPARAM>(&q));
    return q.found;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Fail("usage: see the comment at the top of wdrive.cpp");
  std::string cmd = argv[1];
  const char* timeout = Option(argc, argv, "--timeout");
  DWORD limit = timeout ? static_cast<DWORD>(std::atoi(timeout)) : 20000;

  if (cmd == "list") {
    EnumWindows(ListTop, 0);
    return 0;
  }
  if (cmd == "wait") {
    Query q;
    q.cls = Option(argc, argv, "--class");
    q.title = Option(argc, argv, "--title");
    const char* pid = Option(argc, argv, "--pid");
    q.pid = pid ? static_cast<DWORD>(std::atoi(pid)) : 0;
    DWORD start = GetTickCount();
    for (;;) {
      EnumWindows(MatchTop, reinterpret_cast<LPARAM>(&q));
      if (q.found) {
        std::printf("%p\n", static_cast<void*>(q.found));
        return 0;
      }
      if (GetTickCount() - start > limit) return Fail("no such window");
      Sleep(100);
    }
  }
  if (argc < 3) return Fail("missing window handle");
  HWND w = ParseHandle(argv[2]);
  if (cmd == "gone") {
    DWORD start = GetTickCount();
    while (IsWindow(w)) {
      if (GetTickCount() - start > limit) return Fail("window still there");
      Sleep(100);
    }
    return 0;
  }
  if (!IsWindow(w)) return Fail("no such window");
  if (cmd == "texts") {
    std::printf("0\t%s\tv\t%s\n", ClassName(w).c_str(), WindowText(w).c_str());
    EnumChildWindows(w, ListChild, 0);
    return 0;
  }
  if (cmd == "close") {
    PostMessageA(w, WM_CLOSE, 0, 0);
    return 0;
  }
  if (cmd == "key") {
    if (argc < 4) return Fail("missing key");
    WPARAM vk = static_cast<WPARAM>(std::atoi(argv[3]));
    PostMessageA(w, WM_KEYDOWN, vk, 0);
    PostMessageA(w, WM_KEYUP, vk, 0);
    return 0;
  }
  HWND c = Control(w, argc, argv);
  if (!c) return Fail("no such control");
  if (cmd == "click") {
    // Posted, not sent: a click may open a modal dialog and must not block the driver.
    PostMessageA(c, BM_CLICK, 0, 0);
    return 0;
  }
  if (cmd == "settext") {
    SendMessageA(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[argc - 1]));
    return 0;
  }
  if (cmd == "check") {
    SendMessageA(c, BM_SETCHECK, std::atoi(argv[argc - 1]) ? BST_CHECKED : BST_UNCHECKED, 0);
    return 0;
  }
  if (cmd == "select") {
    WPARAM i = static_cast<WPARAM>(std::atoi(argv[argc - 1]));
    char cls[64] = {};
    GetClassNameA(c, cls, sizeof cls);
    if (_stricmp(cls, "ComboBox") == 0)
      SendMessageA(c, CB_SETCURSEL, i, 0);
    else
      SendMessageA(c, LB_SETCURSEL, i, 0);
    SendMessageA(GetParent(c), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(c), _stricmp(cls, "ComboBox") == 0 ? CBN_SELCHANGE : LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(c));
    return 0;
  }
  return Fail("unknown command");
}
