// The error reporter and the error dialog, owned by the main dialog when it exists. A report
// of the worker thread is shown on the main dialog's thread while the worker waits.
#include "extractor/Report_win.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "extractor/Format_win.h"
#include "extractor/MainDialog_win.h"
#include "extractor/State_win.h"
#include "extractor/core/Messages.h"
#include "extractor/resource.h"

namespace sfx {
namespace {

// The cap on a report's text, the message and system text together; Report's buffer adds 256 bytes
// beyond it so the notes appended there still fit.
constexpr size_t kTextLimit = 450;  // characters of a report's text

// Passed by address as the dialog's init parameter; it lives on Report's stack for the whole modal
// DialogBoxParamA call, so its pointers stay valid while WM_INITDIALOG reads them.
struct ErrorDialogData {
  const char* caption;
  const char* file;
  const char* text;
  bool retry;
  bool no_skip;
};

INT_PTR CALLBACK ErrorDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      const ErrorDialogData* d = reinterpret_cast<const ErrorDialogData*>(lparam);
      PrepareDialog(dialog, d->caption);
      SetDlgItemTextA(dialog, IDC_FILE_NAME, d->file);
      SetDlgItemTextA(dialog, IDC_ERROR_TEXT, d->text);
      // The default button is Retry when offered, else Skip; when Skip is disabled too, Cancel.
      // Example: retry false and no_skip true leaves IDCANCEL as the focus.
      int focus = d->retry ? IDC_RETRY : IDC_SKIP;
      if (!d->retry) EnableWindow(GetDlgItem(dialog, IDC_RETRY), FALSE);
      if (d->no_skip) {
        EnableWindow(GetDlgItem(dialog, IDC_SKIP), FALSE);
        EnableWindow(GetDlgItem(dialog, IDC_SKIP_ALL), FALSE);
        if (!d->retry) focus = IDCANCEL;
      }
      // DM_SETDEFID makes Enter choose that button, and BM_SETSTYLE gives it the default-button
      // border to match.
      SendMessageA(dialog, DM_SETDEFID, static_cast<WPARAM>(focus), 0);
      SendMessageA(GetDlgItem(dialog, focus), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      SetFocus(GetDlgItem(dialog, focus));
      return FALSE;  // the focus is set
    }
  }
  // Every other message goes to EndOnButton, so any of the four buttons or closing the window ends
  // the dialog with that id.
  return EndOnButton(dialog, message, wparam, {IDC_RETRY, IDC_SKIP, IDC_SKIP_ALL, IDCANCEL});
}

}  // namespace

INT_PTR EndOnButton(HWND dialog, UINT message, WPARAM wparam, std::initializer_list<int> buttons) {
  int id;
  if (message == WM_CLOSE) {
    id = IDCANCEL;
  } else if (message == WM_COMMAND && std::find(buttons.begin(), buttons.end(), LOWORD(wparam)) != buttons.end()) {
    id = LOWORD(wparam);
  } else {
    return FALSE;
  }
  EndDialog(dialog, id);
  return TRUE;
}

void PrepareDialog(HWND dialog, const char* caption) {
  SetWindowTextA(dialog, caption);
  if (!g.main_dialog) CenterOnScreen(dialog);
  SetForegroundWindow(dialog);
}

void CenterOnScreen(HWND window) {
  RECT r;
  if (!GetWindowRect(window, &r)) return;
  int w = r.right - r.left, h = r.bottom - r.top;
  int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
  int y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MessageWithSystemText(int message, DWORD system_error, char* out, size_t size) {
  if (size == 0) return;
  // The text stops at whichever is smaller, the room before the terminator or kTextLimit: size 451
  // gives 450, size 10 gives 9.
  size_t limit = size - 1 < kTextLimit ? size - 1 : kTextLimit;
  const char* text = MessageText(message);
  size_t n = std::strlen(text);
  if (n > limit) n = limit;
  std::memcpy(out, text, n);
  out[n] = '\0';
  // Nothing more is added when there is no system error or the message alone already fills the
  // limit.
  if (!system_error || n >= limit) return;
  LocalText buffer;
  DWORD got = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, system_error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                             reinterpret_cast<char*>(buffer.Receive()), 0, nullptr);
  const char* sys = buffer.Get();
  if (got && sys) {
    // The system's text ends in a line break; drop it.
    while (got && (sys[got - 1] == '\n' || sys[got - 1] == '\r' || sys[got - 1] == ' ')) --got;
    // n + add never passes limit, which is at most size - 1, so the terminator always fits in out.
    size_t add = got < limit - n ? got : limit - n;
    std::memcpy(out + n, sys, add);
    out[n + add] = '\0';
  } else {
    // When the system has no text for the code, the code's number is appended in its place, within
    // the room left including the terminator.
    FormatText(out + n, limit - n + 1, "%lu", static_cast<unsigned long>(system_error));
  }
}

void Report(const ReportArgs& a) {
  if (OffDialogThread()) {
    RunOnDialogThread([&a] { Report(a); });
    return;
  }
  // Cleared first, so every path that does not end in Retry, even a skipped class, leaves the flag
  // false.
  if (a.retry) *a.retry = false;
  // A class already answered with Skip all returns without showing anything; a skip_class of 0
  // never matches.
  if (a.skip_class && (g.answers.load() & a.skip_class)) return;

  char caption[320];
  DialogCaption(MessageText(kMsgError), caption, sizeof caption);
  char text[kTextLimit + 256];
  MessageWithSystemText(a.message, a.system_error, text, kTextLimit + 1);
  // Messages about the temporary folder get a note: one in relaunch mode, another when there is no
  // main dialog.
  if (a.message == kMsgTempName || a.message == kMsgTempDelete || a.message == kMsgTempFolder) {
    if (g.mode == Mode::kRelaunch)
      std::strncat(text, MessageText(kMsgNoteTemp), sizeof text - std::strlen(text) - 1);
    else if (!g.main_dialog)
      std::strncat(text, MessageText(kMsgNoteSafe), sizeof text - std::strlen(text) - 1);
  } else if (a.message == kMsgWaitProcess) {
    std::strncat(text, MessageText(kMsgWaitNote), sizeof text - std::strlen(text) - 1);
  }

  INT_PTR answer;
  if (a.file) {
    ErrorDialogData d{caption, a.file, text, a.retry != nullptr, a.no_skip};
    answer = DialogBoxParamA(g.module, MAKEINTRESOURCEA(IDD_ERROR), g.main_dialog, ErrorDialogProc,
                             reinterpret_cast<LPARAM>(&d));
  } else {
    answer = MessageBoxA(g.main_dialog, text, caption, MB_OK | MB_SETFOREGROUND | MB_ICONWARNING);
    answer = IDCANCEL;  // OK of a box counts as Cancel: the operation stops
  }
  // Skip continues without aborting; Skip all also adds the class to the answer flags, so later
  // reports of it return at the check above.
  if (answer == IDC_SKIP) return;
  if (answer == IDC_SKIP_ALL) {
    g.answers.fetch_or(a.skip_class);
    return;
  }
  if (answer == IDC_RETRY) {
    if (a.retry) *a.retry = true;
    return;
  }
  // Any other answer, Cancel, closing the window or the box's OK, sets the abort flag.
  g.abort.store(1);
  // The worker may still read the view until it notices the flag; the archive is released
  // at the end of the run then.
  if (g.own_mapped && !a.no_skip && !g.worker_running.load()) ReleaseArchive();
}

// With no file given, this always shows a warning box and so always aborts.
void ReportBox(int message, DWORD system_error) {
  ReportArgs a;
  a.message = message;
  a.system_error = system_error;
  Report(a);
}

void ReportFile(int message, DWORD system_error, const char* file, uint32_t skip_class, bool* retry,
                bool no_skip) {
  ReportArgs a;
  a.message = message;
  a.system_error = system_error;
  a.file = file;
  a.skip_class = skip_class;
  a.retry = retry;
  a.no_skip = no_skip;
  Report(a);
}

}  // namespace sfx
