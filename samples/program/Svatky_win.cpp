// Kalendář svátků: one window that shows today's date, whose name day it is today and
// tomorrow, and a list: the name days of the next week, or, when the program is started with
// a ".svatky" document (a list of people), when each of those people has theirs.
//
// Svatky.exe [DOCUMENT]
#include <windows.h>

#include <string>

#include "samples/program/Calendar.h"

namespace {

using namespace svatky;

// Control ids (the end-to-end test reads the window by them).
enum : int {
  kDateId = 101,      // "neděle 13. prosince 2026"
  kTodayId = 102,     // "Dnes má svátek Lucie."
  kTomorrowId = 103,  // "Zítra má svátek Lýdie."
  kHeadingId = 104,   // what the list shows
  kListId = 105,
};

const char kClassName[] = "TSvatky";
const char kTitle[] = "Kalendář svátků";
const int kClientWidth = 432, kClientHeight = 336;

struct TWindow {
  HWND Handle = nullptr;
  HFONT Font = nullptr;      // the system's dialog font, not owned
  HFONT BigFont = nullptr;   // owned
  std::string Document;      // the path given on the command line, or empty
};

TDate Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay};
}

HWND AddControl(TWindow& w, const char* cls, const char* text, DWORD style, int id, int x, int y,
                int cx, int cy, HFONT font) {
  HWND h = CreateWindowExA(cls == std::string("LISTBOX") ? WS_EX_CLIENTEDGE : 0, cls, text,
                           WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, w.Handle,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleA(nullptr), nullptr);
  SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return h;
}

// The whole file into text; false when it cannot be opened or read, or is over 1 MiB (a list
// of people is a few lines).
bool ReadWholeFile(const std::string& path, std::string& text) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD size = GetFileSize(file, nullptr);
  bool ok = size != INVALID_FILE_SIZE && size <= (1u << 20);
  if (ok) {
    text.assign(size, '\0');
    DWORD got = 0;
    ok = size == 0 || (ReadFile(file, &text[0], size, &got, nullptr) && got == size);
  }
  CloseHandle(file);
  return ok;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Fills the list with the people of the document, by how soon their name day comes; false
// when the document cannot be read (the user has been told).
bool ShowDocument(TWindow& w, const TDate& today) {
  std::string text;
  if (!ReadWholeFile(w.Document, text)) {
    const std::string message = "Seznam „" + w.Document + "“ nelze otevřít.";
    MessageBoxA(w.Handle, message.c_str(), kTitle, MB_OK | MB_ICONERROR);
    return false;
  }
  const TDocument doc = ParseDocument(text);
  if (doc.BadLine != 0) {
    const std::string message = "Seznam „" + w.Document + "“ má na řádku " +
                                std::to_string(doc.BadLine) +
                                " datum, které v kalendáři není. Řádky s takovým datem jsou "
                                "vynechány.";
    MessageBoxA(w.Handle, message.c_str(), kTitle, MB_OK | MB_ICONWARNING);
  }
  HWND list = GetDlgItem(w.Handle, kListId);
  for (const TPerson& p : SortedBySoonest(doc.People, today)) {
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(PersonLine(p, today).c_str()));
  }
  const std::string heading = "Svátky ze seznamu " + BaseName(w.Document) + ":";
  SetWindowTextA(GetDlgItem(w.Handle, kHeadingId), heading.c_str());
  return true;
}

// Fills the list with the name days of the coming week.
void ShowWeek(TWindow& w, const TDate& today) {
  HWND list = GetDlgItem(w.Handle, kListId);
  TDate day = today;
  for (int i = 1; i <= 7; ++i) {
    day = NextDay(day);
    const TNameDay& entry = NameDayOf(day.Month, day.Day);
    const std::string line = std::to_string(day.Day) + ". " + std::to_string(day.Month) + ".  " +
                             (*entry.Names ? entry.Names : entry.Holiday);
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  SetWindowTextA(GetDlgItem(w.Handle, kHeadingId), "Svátky příštího týdne:");
}

void FormCreate(TWindow& w) {
  w.Font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  LOGFONTA lf = {};
  GetObjectA(w.Font, sizeof lf, &lf);
  lf.lfHeight = lf.lfHeight * 3 / 2;
  lf.lfWeight = FW_BOLD;
  lf.lfCharSet = EASTEUROPE_CHARSET;
  w.BigFont = CreateFontIndirectA(&lf);

  const TDate today = Today();
  AddControl(w, "STATIC", DateLine(today).c_str(), SS_LEFT, kDateId, 16, 14, 400, 18, w.Font);
  AddControl(w, "STATIC", TodayLine(today).c_str(), SS_LEFT, kTodayId, 16, 38, 400, 44,
             w.BigFont ? w.BigFont : w.Font);
  AddControl(w, "STATIC", TomorrowLine(today).c_str(), SS_LEFT, kTomorrowId, 16, 86, 400, 18,
             w.Font);
  AddControl(w, "STATIC", "", SS_LEFT, kHeadingId, 16, 116, 400, 18, w.Font);
  AddControl(w, "LISTBOX", "", WS_VSCROLL | WS_TABSTOP | LBS_NOINTEGRALHEIGHT, kListId, 16, 136,
             400, 150, w.Font);
  AddControl(w, "BUTTON", "&Zavřít", WS_TABSTOP | BS_DEFPUSHBUTTON, IDCANCEL, 316, 296, 100, 26,
             w.Font);
  if (w.Document.empty() || !ShowDocument(w, today)) ShowWeek(w, today);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  TWindow* w = reinterpret_cast<TWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_NCCREATE: {
      w = static_cast<TWindow*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
      w->Handle = hwnd;
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
      break;
    }
    case WM_CREATE:
      FormCreate(*w);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wp) == IDCANCEL) DestroyWindow(hwnd);
      return 0;
    case WM_CTLCOLORSTATIC:
      // The labels lie on the window's own background.
      SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case WM_DESTROY:
      if (w && w->BigFont) DeleteObject(w->BigFont);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  TWindow window;
  if (__argc > 1) window.Document = __argv[1];

  WNDCLASSA wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
  if (!wc.hIcon) wc.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
  wc.lpszClassName = kClassName;
  if (!RegisterClassA(&wc)) return 1;

  RECT r = {0, 0, kClientWidth, kClientHeight};
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  AdjustWindowRect(&r, style, FALSE);
  std::string title = kTitle;
  if (!window.Document.empty()) title = BaseName(window.Document) + " - " + title;
  // Centred across the screen, a little above the middle.
  const int width = r.right - r.left, height = r.bottom - r.top;
  const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 3;
  HWND hwnd = CreateWindowExA(0, kClassName, title.c_str(), style, x > 0 ? x : 0, y > 0 ? y : 0,
                              width, height, nullptr, nullptr, instance, &window);
  if (!hwnd) return 1;
  ShowWindow(hwnd, show);
  UpdateWindow(hwnd);

  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (IsDialogMessageA(hwnd, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return static_cast<int>(msg.wParam);
}
