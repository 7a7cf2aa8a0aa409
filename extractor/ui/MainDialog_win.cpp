// The main dialog (resource 100): the destination folder (typed, or chosen in the system's
// folder browser), start and cancel, the current file and the progress bar while the worker
// runs, and the about section that folds out below a separator.
//
// The progress bar and the two labels (the current file, with a path ellipsis, and the link)
// are static controls painted here. The bar paints into an off-screen bitmap and repaints at
// most every 100 ms unless the work moved by more than a tenth or is complete.
//
// Only this thread touches windows. The cancel question first has the worker pause itself
// at its next safe point (after a block, or before a question: it holds no lock there), so it
// can neither ask nor write while the user decides; the abort flag is set before it goes on.
#include "extractor/ui/MainDialog_win.h"

#include <shlobj.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>

#include "extractor/base/Format_win.h"
#include "extractor/base/SystemLibrary_win.h"
#include "extractor/core/Messages.h"
#include "extractor/core/Progress.h"
#include "extractor/ui/Dialogs_win.h"
#include "extractor/ui/ErrorDialog_win.h"
#include "extractor/ui/resource.h"
#include "extractor/work/Extract_win.h"
#include "extractor/work/Report_win.h"
#include "extractor/work/Run_win.h"

namespace sfx {
namespace {

// Private messages of the main dialog and its progress bar (application range).
constexpr UINT kMsgStart = 0x8001;         // dialog: start unpacking, as the start button
constexpr UINT kMsgShowName = 0x8002;      // dialog: lparam = the name for the file label
constexpr UINT kMsgWorkerDone = 0x8003;    // dialog: the worker ended with wparam
constexpr UINT kMsgRunHere = 0x8005;       // dialog: run a call for the worker
constexpr UINT kMsgBarStep = 0x8001;       // bar: wparam more bytes are done
constexpr UINT kMsgBarInit = 0x8002;       // bar: size, brushes, bitmap; done = 0
constexpr UINT kMsgBarRelease = 0x8003;    // bar: release the bar and background brushes
constexpr UINT kMsgBarSetDone = 0x8004;    // bar: done = wparam (low half), lparam (high)

constexpr UINT_PTR kBarTimer = 1;
constexpr int kBarFrame = 2;                       // outer and inner frame, 1 pixel each
constexpr COLORREF kBlue = RGB(0, 0, 192);
constexpr char kAboutLine[] = "Samorozbaľovací archív Parvane";
constexpr char kLinkText[] = "parvane.example";

struct Bar {
  int width = 0;
  int height = 0;
  HBRUSH blue = nullptr;
  HBRUSH white = nullptr;
  HBRUSH dark = nullptr;       // system brushes: never deleted
  HBRUSH light = nullptr;
  HBITMAP bitmap = nullptr;
  bool timer_pending = false;
  PaintThrottle throttle;
  int shown_percent = -1;      // the percentage in the control's text
};

// The shell (the folder browser and the link's "open"), loaded from the system folder by its
// full path when first needed. It is not imported: an import would bring the shell and what
// it needs into the process before the program could restrict where libraries come from.
// The search for the libraries the shell needs in turn starts in the system folder too.
struct Shell {
  using Browse = LPITEMIDLIST(WINAPI*)(BROWSEINFOA*);
  using PathOf = BOOL(WINAPI*)(LPCITEMIDLIST, LPSTR);
  using Malloc = HRESULT(WINAPI*)(IMalloc**);
  using Execute = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
  Browse browse = nullptr;
  PathOf path_of = nullptr;
  Malloc malloc = nullptr;
  Execute execute = nullptr;
};

}  // namespace

// The main dialog's state, from its initialisation to its destruction; the dialog's
// DWLP_USER holds its address, so the dialog and its subclassed controls find it.
struct MainDialogState {
  Run* run = nullptr;
  Windows* windows = nullptr;
  HWND bar = nullptr;
  HWND file_label = nullptr;
  HWND link = nullptr;
  WNDPROC bar_proc = nullptr;
  WNDPROC file_proc = nullptr;
  WNDPROC link_proc = nullptr;
  int field_width = 0;
  int field_height = 0;
  int full_width = 0;
  int full_height = 0;
  int folded_height = 0;
  bool about_shown = false;
  bool busy = false;           // a command is being handled
  bool working = false;        // the worker runs (from the progress state to its end)
  Bar b;
  Shell shell;
  bool shell_tried = false;    // the shell was loaded (or could not be)
};

namespace {

MainDialogState& StateOf(HWND dialog) {
  return *reinterpret_cast<MainDialogState*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// --- progress bar ---------------------------------------------------------------------

void BarRelease(MainDialogState& ui) {
  if (ui.b.blue) DeleteObject(ui.b.blue);
  if (ui.b.white) DeleteObject(ui.b.white);
  ui.b.blue = ui.b.white = nullptr;
}

void BarInit(MainDialogState& ui, HWND bar) {
  RECT r;
  GetClientRect(bar, &r);
  ui.b.width = r.right;
  ui.b.height = r.bottom;
  ui.run->progress_done = 0;
  BarRelease(ui);
  if (ui.b.bitmap) DeleteObject(ui.b.bitmap);
  ui.b.blue = CreateSolidBrush(kBlue);
  ui.b.white = CreateSolidBrush(RGB(255, 255, 255));
  ui.b.dark = GetSysColorBrush(COLOR_3DDKSHADOW);
  ui.b.light = GetSysColorBrush(GetSysColor(COLOR_BTNHIGHLIGHT) == RGB(255, 255, 255) ? COLOR_3DLIGHT
                                                                                       : COLOR_BTNHIGHLIGHT);
  HDC dc = GetDC(bar);
  ui.b.bitmap = dc ? CreateCompatibleBitmap(dc, ui.b.width, ui.b.height) : nullptr;
  if (dc) ReleaseDC(bar, dc);
  if (ui.b.timer_pending) KillTimer(bar, kBarTimer);
  ui.b.timer_pending = false;
  ui.b.throttle = PaintThrottle();
  ui.b.shown_percent = -1;
}

void BarDraw(MainDialogState& ui, HWND bar, HDC dc) {
  const uint64_t done = ui.run->progress_done;
  const uint64_t total = ui.run->progress_total;
  ui.b.throttle.Painted(done, GetTickCount());
  if (ui.b.timer_pending) KillTimer(bar, kBarTimer);
  ui.b.timer_pending = false;

  HDC mem = ui.b.bitmap ? CreateCompatibleDC(dc) : nullptr;
  HGDIOBJ old_bitmap = mem ? SelectObject(mem, ui.b.bitmap) : nullptr;
  HDC target = mem ? mem : dc;
  const int w = ui.b.width, h = ui.b.height;
  const int percent = ProgressPercent(done, total);
  if (ui.b.blue && ui.b.white && ui.b.dark && ui.b.light) {
    RECT r = {0, 0, w, h};
    FrameRect(target, &r, ui.b.dark);
    InflateRect(&r, -1, -1);
    FrameRect(target, &r, ui.b.light);
    const int fill = ProgressFill(w, kBarFrame, done, total);
    RECT blue = {kBarFrame, kBarFrame, kBarFrame + fill, h - kBarFrame};
    RECT white = {kBarFrame + fill, kBarFrame, w - kBarFrame, h - kBarFrame};
    FillRect(target, &blue, ui.b.blue);
    FillRect(target, &white, ui.b.white);

    char text[16];
    FormatText(text, sizeof text, "%d %%", percent);
    HGDIOBJ old_font = SelectObject(target, reinterpret_cast<HFONT>(SendMessageA(bar, WM_GETFONT, 0, 0)));
    SetBkMode(target, TRANSPARENT);
    RECT inner = {kBarFrame, kBarFrame, w - kBarFrame, h - kBarFrame};
    const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    // Blue over everything, then white where the bar is blue: each half stays readable.
    SetTextColor(target, kBlue);
    DrawTextA(target, text, -1, &inner, format);
    int saved = SaveDC(target);
    IntersectClipRect(target, blue.left, blue.top, blue.right, blue.bottom);
    SetTextColor(target, RGB(255, 255, 255));
    DrawTextA(target, text, -1, &inner, format);
    RestoreDC(target, saved);
    if (old_font) SelectObject(target, old_font);
    if (percent != ui.b.shown_percent) {
      // The control's own text says what the bar shows (for tools that read windows).
      ui.b.shown_percent = percent;
      DefWindowProcA(bar, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    }
  }
  if (mem) {
    BitBlt(dc, 0, 0, w, h, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old_bitmap);
    DeleteDC(mem);
  }
}

void BarPaintNow(HWND bar) { RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }

void BarStep(MainDialogState& ui, HWND bar) {
  if (ui.b.throttle.PaintNow(ui.run->progress_done, ui.run->progress_total, GetTickCount())) {
    BarPaintNow(bar);
  } else if (!ui.b.timer_pending) {
    ui.b.timer_pending = SetTimer(bar, kBarTimer, kPaintInterval, nullptr) != 0;
  }
}

LRESULT CALLBACK BarProc(HWND bar, UINT message, WPARAM wparam, LPARAM lparam) {
  MainDialogState& ui = StateOf(GetParent(bar));
  switch (message) {
    case kMsgBarInit:
      BarInit(ui, bar);
      return 0;
    case kMsgBarStep:
      ui.run->progress_done += wparam;
      BarStep(ui, bar);
      return 0;
    case kMsgBarSetDone:
      ui.run->progress_done = static_cast<uint32_t>(wparam) |
                        (static_cast<uint64_t>(static_cast<uint32_t>(lparam)) << 32);
      BarPaintNow(bar);
      return 0;
    case kMsgBarRelease:
      BarRelease(ui);
      if (ui.b.bitmap) DeleteObject(ui.b.bitmap);
      ui.b.bitmap = nullptr;
      return 0;
    case WM_TIMER:
      if (wparam != kBarTimer) break;
      KillTimer(bar, kBarTimer);
      ui.b.timer_pending = false;
      BarPaintNow(bar);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(bar, &ps);
      if (dc) BarDraw(ui, bar, dc);
      EndPaint(bar, &ps);
      return 0;
    }
  }
  return CallWindowProcA(ui.bar_proc, bar, message, wparam, lparam);
}

// --- labels: the current file (path ellipsis) and the link ---------------------------------

void LabelPaint(HWND label, bool link) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(label, &ps);
  if (!dc) return;
  RECT r;
  GetClientRect(label, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  char text[kMaxPath + 1];
  int n = GetWindowTextA(label, text, sizeof text);
  text[n > 0 ? n : 0] = '\0';
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0));
  HFONT underlined = nullptr;
  if (link) {
    LOGFONTA lf;
    if (font && GetObjectA(font, sizeof lf, &lf)) {
      lf.lfUnderline = TRUE;
      underlined = CreateFontIndirectA(&lf);
    }
  }
  HGDIOBJ old_font = nullptr;
  if (underlined) old_font = SelectObject(dc, underlined);
  else if (font) old_font = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, link ? kBlue : GetSysColor(COLOR_BTNTEXT));
  UINT format = DT_SINGLELINE | DT_BOTTOM | DT_NOPREFIX | (link ? DT_RIGHT : DT_PATH_ELLIPSIS);
  DrawTextA(dc, text, -1, &r, format);
  if (old_font) SelectObject(dc, old_font);
  if (underlined) DeleteObject(underlined);
  EndPaint(label, &ps);
}


// Kept loaded for the rest of the run; an entry it lacks stays null. The common controls
// are loaded first, from the system folder: the folder browser needs them, and a shell that
// loads them by their bare name at first use would otherwise look beside the program first
// where the search cannot be restricted (systems without SetDefaultDllDirectories, and wine).
const Shell& LoadShell(MainDialogState& ui) {
  Shell& shell = ui.shell;
  if (!ui.shell_tried) {
    ui.shell_tried = true;
    LoadSystemLibrary("comctl32.dll");
    HMODULE module = LoadSystemLibrary("shell32.dll");
    EntryPoint(module, "SHBrowseForFolderA", &shell.browse);
    EntryPoint(module, "SHGetPathFromIDListA", &shell.path_of);
    EntryPoint(module, "SHGetMalloc", &shell.malloc);
    EntryPoint(module, "ShellExecuteA", &shell.execute);
  }
  return shell;
}

LRESULT CALLBACK LabelProc(HWND label, UINT message, WPARAM wparam, LPARAM lparam) {
  MainDialogState& ui = StateOf(GetParent(label));
  const bool link = label == ui.link;
  WNDPROC previous = link ? ui.link_proc : ui.file_proc;
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      LabelPaint(label, link);
      return 0;
    case WM_SETCURSOR:
      if (!link) break;
      SetCursor(LoadCursorA(ui.run->module, MAKEINTRESOURCEA(IDC_HAND_CURSOR)));
      return TRUE;
    case WM_LBUTTONDOWN: {
      if (!link) break;
      char text[kMaxPath + 1];
      int n = GetWindowTextA(label, text, sizeof text);
      text[n > 0 ? n : 0] = '\0';
      const Shell& shell = LoadShell(ui);
      if (shell.execute) shell.execute(nullptr, nullptr, text, nullptr, nullptr, SW_HIDE);
      return 0;
    }
  }
  return CallWindowProcA(previous, label, message, wparam, lparam);
}

WNDPROC Subclass(HWND control, WNDPROC proc) {
  return reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
}

void Unsubclass(HWND control, WNDPROC previous) {
  if (control && previous) SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
}

// --- the dialog ----------------------------------------------------------------------------

int WindowWidth(HWND w) {
  RECT r;
  return GetWindowRect(w, &r) ? r.right - r.left : 0;
}

// Editable: browse button, writable field with a sunken edge at its initial size. Read-only:
// no browse button, a flat field as wide as the progress bar.
void FolderFieldMode(MainDialogState& ui, HWND dialog, bool read_only) {
  HWND field = GetDlgItem(dialog, IDC_FOLDER);
  ShowWindow(GetDlgItem(dialog, IDC_BROWSE), read_only ? SW_HIDE : SW_SHOW);
  SendMessageA(field, EM_SETREADONLY, read_only ? TRUE : FALSE, 0);
  LONG_PTR ex = GetWindowLongPtrA(field, GWL_EXSTYLE);
  if (read_only) ex = (ex & ~static_cast<LONG_PTR>(WS_EX_CLIENTEDGE)) | WS_EX_STATICEDGE;
  else ex = (ex | WS_EX_CLIENTEDGE) & ~static_cast<LONG_PTR>(WS_EX_STATICEDGE);
  SetWindowLongPtrA(field, GWL_EXSTYLE, ex);
  int width = read_only ? WindowWidth(ui.bar) : ui.field_width;
  SetWindowPos(field, nullptr, 0, 0, width, ui.field_height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void ShowItem(HWND dialog, int id, bool show) { ShowWindow(GetDlgItem(dialog, id), show ? SW_SHOW : SW_HIDE); }

void Fold(MainDialogState& ui, HWND dialog, bool fold) {
  SetWindowPos(dialog, nullptr, 0, 0, ui.full_width, fold ? ui.folded_height : ui.full_height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void InitDialog(MainDialogState& ui, HWND dialog) {
  SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&ui));
  ui.run->main_dialog = dialog;
  ui.bar = GetDlgItem(dialog, IDC_PROGRESS);
  ui.file_label = GetDlgItem(dialog, IDC_FILE_NAME);
  ui.link = GetDlgItem(dialog, IDC_LINK);
  ui.bar_proc = Subclass(ui.bar, BarProc);
  ui.file_proc = Subclass(ui.file_label, LabelProc);
  ui.link_proc = Subclass(ui.link, LabelProc);
  ui.windows->DialogShown(&ui, ui.bar);
  SendMessageA(ui.bar, kMsgBarInit, 0, 0);

  HMENU menu = GetSystemMenu(dialog, FALSE);
  if (menu) {
    EnableMenuItem(menu, SC_SIZE, MF_BYCOMMAND | MF_GRAYED);
    EnableMenuItem(menu, SC_MAXIMIZE, MF_BYCOMMAND | MF_GRAYED);
  }
  SendMessageA(dialog, WM_SETICON, ICON_BIG,
               reinterpret_cast<LPARAM>(LoadIconA(ui.run->module, MAKEINTRESOURCEA(IDI_EXTRACTOR))));
  SetWindowTextA(dialog, ui.run->title);

  SetDlgItemTextA(dialog, IDC_FOLDER_LABEL,
                  MessageText(ui.run->header.flags & kFlagTempFolder ? kMsgTempLabel : kMsgFolderLabel));
  SendDlgItemMessageA(dialog, IDC_FOLDER, EM_LIMITTEXT, kMaxPath - 1, 0);
  SetDlgItemTextA(dialog, IDC_FOLDER, ui.run->destination);

  SetDlgItemTextA(dialog, IDOK, ui.run->header.String(kStrStartButton));
  SetDlgItemTextA(dialog, IDC_ABOUT, MessageText(kMsgAboutShow));
  ShowItem(dialog, IDC_FILE_TITLE, false);
  ShowItem(dialog, IDC_PROGRESS, false);
  ShowItem(dialog, IDC_FILE_NAME, false);
  SetDlgItemTextA(dialog, IDC_DESCRIPTION, ui.run->header.String(kStrDescription));
  SetDlgItemTextA(dialog, IDC_ABOUT_LINE, kAboutLine);
  SetWindowTextA(ui.link, kLinkText);
  SetWindowLongPtrA(ui.link, GWL_STYLE, GetWindowLongPtrA(ui.link, GWL_STYLE) | SS_NOTIFY);
  SetDlgItemTextA(dialog, IDC_ABOUT_TEXT, ui.run->header.String(kStrAbout));

  CenterOnScreen(dialog);
  SetFocus(GetDlgItem(dialog, IDOK));

  RECT r;
  GetWindowRect(GetDlgItem(dialog, IDC_FOLDER), &r);
  ui.field_width = r.right - r.left;
  ui.field_height = r.bottom - r.top;
  RECT whole;
  GetWindowRect(dialog, &whole);
  ui.full_width = whole.right - whole.left;
  ui.full_height = whole.bottom - whole.top;
  GetWindowRect(GetDlgItem(dialog, IDC_SEPARATOR), &r);
  ui.folded_height = r.top - whole.top + 1;
  Fold(ui, dialog, true);

  const bool by_header = !ui.run->safe_mode;
  FolderFieldMode(ui, dialog, by_header && (ui.run->header.flags & kFlagFixedFolder));
  if (by_header && (ui.run->header.flags & kFlagAutoStart)) PostMessageA(dialog, kMsgStart, 0, 0);
}

// A warning that leaves the archive mapped: the user corrects the folder and starts again.
void WarnAndStay(Run& run, int message) {
  ReportArgs a;
  a.message = message;
  a.no_skip = true;
  Report(run, a);
}

void Start(MainDialogState& ui, HWND dialog) {
  char typed[kMaxPath] = "";
  GetDlgItemTextA(dialog, IDC_FOLDER, typed, kMaxPath);
  char current[kMaxPath] = "";
  DWORD n = GetCurrentDirectoryA(kMaxPath, current);
  if (n == 0 || n >= kMaxPath) current[0] = '\0';
  char resolved[kMaxPath];
  if (!ResolvePath(current, typed, resolved)) {
    WarnAndStay(*ui.run, kMsgNameTooLong);
    return;
  }
  std::memcpy(ui.run->destination, resolved, kMaxPath);
  if (StartRoutine(*ui.run) != 0 || (!ui.run->worker.Valid() && !ui.run->own_mapped)) {
    // The run ends (or the archive was given up by a report, so there is nothing to start
    // again).
    EndDialog(dialog, 1);
    return;
  }
  if (!ui.run->worker.Valid()) FolderFieldMode(ui, dialog, false);
}

// `data` is the run.
int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED) {
    Run& run = *reinterpret_cast<Run*>(data);
    SetWindowTextA(browser, MessageText(kMsgBrowseCaption));
    // A root keeps (or gets) its backslash, any other folder loses it.
    if (std::strlen(run.destination) <= RootLength(run.destination)) AddBackslash(run.destination);
    else RemoveBackslash(run.destination);
    SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(run.destination));
  }
  return 0;
}

void Browse(MainDialogState& ui, HWND dialog) {
  const Shell& shell = LoadShell(ui);
  if (!shell.browse || !shell.path_of || !shell.malloc) return;
  GetDlgItemTextA(dialog, IDC_FOLDER, ui.run->destination, kMaxPath);
  char display[MAX_PATH] = "";
  BROWSEINFOA info;
  std::memset(&info, 0, sizeof info);
  info.hwndOwner = dialog;
  info.pszDisplayName = display;
  info.lpszTitle = MessageText(kMsgBrowsePrompt);
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  info.lpfn = BrowseCallback;
  info.lParam = reinterpret_cast<LPARAM>(ui.run);
  LPITEMIDLIST chosen = shell.browse(&info);
  if (!chosen) return;
  char path[MAX_PATH];
  if (shell.path_of(chosen, path) && std::strlen(path) < kMaxPath) {
    std::memcpy(ui.run->destination, path, std::strlen(path) + 1);
    SetDlgItemTextA(dialog, IDC_FOLDER, ui.run->destination);
  }
  IMalloc* allocator = nullptr;
  if (SUCCEEDED(shell.malloc(&allocator)) && allocator) {
    allocator->Free(chosen);
    allocator->Release();
  }
}

void ToggleAbout(MainDialogState& ui, HWND dialog) {
  ui.about_shown = !ui.about_shown;
  Fold(ui, dialog, !ui.about_shown);
  SetDlgItemTextA(dialog, IDC_ABOUT, MessageText(ui.about_shown ? kMsgAboutHide : kMsgAboutShow));
}

void Cancel(MainDialogState& ui, HWND dialog) {
  if (!ui.working) {
    EndDialog(dialog, 1);
    return;
  }
  Run& run = *ui.run;
  if (run.abort.load()) return;  // stopping already
  // The worker pauses at its next safe point; one that has ended meanwhile needs no question.
  if (!run.pause.Pause(run.worker.Get())) {
    run.pause.Resume();
    return;
  }
  int answer = MessageBoxA(dialog, MessageText(kMsgCancelAsk), MessageText(kMsgQuestion),
                           MB_YESNO | MB_ICONQUESTION);
  if (answer == IDYES) {
    run.abort.store(1);
    EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
  }
  run.pause.Resume();
}

void Command(MainDialogState& ui, HWND dialog, int id) {
  if (ui.busy) return;
  ui.busy = true;
  switch (id) {
    case IDOK:
      Start(ui, dialog);
      break;
    case IDC_BROWSE:
      Browse(ui, dialog);
      break;
    case IDC_ABOUT:
      ToggleAbout(ui, dialog);
      break;
    case IDCANCEL:
      Cancel(ui, dialog);
      break;
  }
  ui.busy = false;
}

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    InitDialog(*reinterpret_cast<MainDialogState*>(lparam), dialog);
    return FALSE;  // the focus is on the start button
  }
  MainDialogState* state = reinterpret_cast<MainDialogState*>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (!state) return FALSE;
  MainDialogState& ui = *state;
  switch (message) {
    case WM_COMMAND: {
      int id = LOWORD(wparam);
      if (HIWORD(wparam) != BN_CLICKED) break;
      if (id == IDOK || id == IDCANCEL || id == IDC_BROWSE || id == IDC_ABOUT) {
        Command(ui, dialog, id);
        return TRUE;
      }
      break;
    }
    case kMsgStart:
      Command(ui, dialog, IDOK);
      return TRUE;
    case kMsgShowName:
      SetWindowTextA(ui.file_label, reinterpret_cast<const char*>(lparam));
      RedrawWindow(ui.file_label, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      return TRUE;
    case kMsgWorkerDone:
      ui.working = false;
      EndDialog(dialog, static_cast<INT_PTR>(wparam));
      return TRUE;
    case kMsgRunHere: {
      void (*run)(void*) = reinterpret_cast<void (*)(void*)>(wparam);
      run(reinterpret_cast<void*>(lparam));
      SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
      return TRUE;
    }
    case WM_DESTROY:
      SendMessageA(ui.bar, kMsgBarRelease, 0, 0);
      if (ui.b.timer_pending) KillTimer(ui.bar, kBarTimer);
      Unsubclass(ui.bar, ui.bar_proc);
      Unsubclass(ui.file_label, ui.file_proc);
      Unsubclass(ui.link, ui.link_proc);
      ui.run->main_dialog = nullptr;
      ui.windows->DialogShown(nullptr, nullptr);
      break;
  }
  return FALSE;
}

void EnterProgressState(MainDialogState& ui, HWND dialog) {
  SetDlgItemTextA(dialog, IDC_FOLDER, ui.run->destination);
  FolderFieldMode(ui, dialog, true);
  EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
  SetDlgItemTextA(dialog, IDCANCEL, MessageText(kMsgQuit));
  SendMessageA(dialog, DM_SETDEFID, IDCANCEL, 0);
  SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDCANCEL)), TRUE);
  ShowItem(dialog, IDC_DESCRIPTION, false);
  ShowItem(dialog, IDC_FILE_TITLE, true);
  ShowItem(dialog, IDC_FILE_NAME, true);
  ShowItem(dialog, IDC_PROGRESS, true);
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  ui.working = true;
}

UINT QuestionStyle(QuestionKind kind) {
  switch (kind) {
    case QuestionKind::kYesNo:
      return MB_YESNO;
    case QuestionKind::kYesNoCancel:
      return MB_YESNOCANCEL;
    case QuestionKind::kOkCancel:
      return MB_OKCANCEL;
  }
  return MB_OK;
}

}  // namespace

bool Windows::OffDialogThread() const {
  HWND dialog = run_.main_dialog;
  return dialog && GetWindowThreadProcessId(dialog, nullptr) != GetCurrentThreadId();
}

template <typename Call>
void Windows::OnDialogThread(Call&& call) {
  if (!OffDialogThread()) {
    call();
    return;
  }
  // A question of the worker: the cancel question may want it paused first.
  run_.pause.PausePoint();
  using Target = std::remove_reference_t<Call>;
  struct Thunk {
    static void Run(void* p) { (*static_cast<Target*>(p))(); }
  };
  void (*run)(void*) = &Thunk::Run;
  SendMessageA(run_.main_dialog, kMsgRunHere, reinterpret_cast<WPARAM>(run), reinterpret_cast<LPARAM>(&call));
}

void Windows::Progress(uint64_t bytes) {
  if (!run_.main_dialog || !bar_) return;
  PostMessageA(bar_, kMsgBarStep, static_cast<WPARAM>(bytes), 0);
  // Between two blocks: where the worker pauses for the cancel question.
  if (OffDialogThread()) run_.pause.PausePoint();
}

void Windows::ProgressDone(uint64_t done) {
  if (!run_.main_dialog || !bar_) return;
  PostMessageA(bar_, kMsgBarSetDone, static_cast<WPARAM>(static_cast<uint32_t>(done)),
               static_cast<LPARAM>(static_cast<uint32_t>(done >> 32)));
  // Between two entries (an archive of empty files has no blocks).
  if (OffDialogThread()) run_.pause.PausePoint();
}

void Windows::FileName(const char* name) {
  if (run_.main_dialog) SendMessageA(run_.main_dialog, kMsgShowName, 0, reinterpret_cast<LPARAM>(name));
}

ErrorAnswer Windows::ShowError(const ErrorShown& error) {
  ErrorAnswer answer = ErrorAnswer::kCancel;
  OnDialogThread([&] { answer = ShowErrorDialog(run_.module, run_.main_dialog, error); });
  return answer;
}

OverwriteAnswer Windows::AskOverwrite(const OverwriteShown& question) {
  OverwriteAnswer answer = OverwriteAnswer::kCancel;
  OnDialogThread([&] { answer = ShowOverwriteDialog(run_.module, run_.main_dialog, question); });
  return answer;
}

PasswordAnswer Windows::AskPassword(const char* entry_name, char* password) {
  PasswordAnswer answer = PasswordAnswer::kCancel;
  char caption[320];
  DialogCaption(run_, MessageText(kMsgPasswordCaption), caption, sizeof caption);
  OnDialogThread([&] {
    answer = ShowPasswordDialog(run_.module, run_.main_dialog, caption, entry_name, password);
  });
  return answer;
}

QuestionAnswer Windows::Ask(const char* text, const char* caption, QuestionKind kind) {
  int answer = IDCANCEL;
  OnDialogThread([&] {
    answer = MessageBoxA(run_.main_dialog, text, caption, QuestionStyle(kind) | MB_ICONQUESTION | MB_SETFOREGROUND);
  });
  switch (answer) {
    case IDYES:
      return QuestionAnswer::kYes;
    case IDNO:
      return QuestionAnswer::kNo;
    case IDOK:
      return QuestionAnswer::kOk;
    default:
      return QuestionAnswer::kCancel;
  }
}

void Windows::WorkerStarting() {
  if (dialog_ && run_.main_dialog) EnterProgressState(*dialog_, run_.main_dialog);
}

void Windows::Finished(int result) {
  if (run_.main_dialog) PostMessageA(run_.main_dialog, kMsgWorkerDone, static_cast<WPARAM>(result), 0);
}

int Windows::RunMainDialog() {
  MainDialogState state;
  state.run = &run_;
  state.windows = this;
  INT_PTR r = DialogBoxParamA(run_.module, MAKEINTRESOURCEA(IDD_MAIN), nullptr, MainDialogProc,
                              reinterpret_cast<LPARAM>(&state));
  dialog_ = nullptr;
  bar_ = nullptr;
  if (r == -1) {
    DWORD error = GetLastError();
    ReportBox(run_, kMsgDialog, error ? error : ERROR_RESOURCE_NAME_NOT_FOUND);
    return 1;
  }
  // The worker ended the dialog as its last step; let it finish before the run goes on.
  if (run_.worker.Valid()) {
    WaitForSingleObject(run_.worker.Get(), INFINITE);
    run_.worker.Reset();
  }
  return static_cast<int>(r);
}

}  // namespace sfx
