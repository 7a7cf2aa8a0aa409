// The error dialog and the helpers of every question dialog: see ErrorDialog_win.h.
#include "extractor/ui/ErrorDialog_win.h"

#include <algorithm>

#include "extractor/ui/resource.h"

namespace sfx {
namespace {

// Chooses the default button: Retry when the error allows it, else Skip, else Cancel. For example,
// retry false and no_skip true disables Retry, Skip and Skip all, leaving Cancel as the default.
INT_PTR CALLBACK ErrorDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      const ErrorShown* d = reinterpret_cast<const ErrorShown*>(lparam);
      PrepareDialog(dialog, d->caption);
      SetDlgItemTextA(dialog, IDC_FILE_NAME, d->file);
      SetDlgItemTextA(dialog, IDC_ERROR_TEXT, d->text);
      int focus = d->retry ? IDC_RETRY : IDC_SKIP;
      if (!d->retry) EnableWindow(GetDlgItem(dialog, IDC_RETRY), FALSE);
      if (d->no_skip) {
        EnableWindow(GetDlgItem(dialog, IDC_SKIP), FALSE);
        EnableWindow(GetDlgItem(dialog, IDC_SKIP_ALL), FALSE);
        if (!d->retry) focus = IDCANCEL;
      }
      // DM_SETDEFID makes Enter choose `focus`, and BM_SETSTYLE draws that button as the default;
      // both are needed for the look and the key to agree.
      SendMessageA(dialog, DM_SETDEFID, static_cast<WPARAM>(focus), 0);
      SendMessageA(GetDlgItem(dialog, focus), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      SetFocus(GetDlgItem(dialog, focus));
      return FALSE;  // the focus is set
    }
  }
  // Every message other than WM_INITDIALOG goes here, so a click on any of the four buttons ends
  // the dialog with that button's id.
  return EndOnButton(dialog, message, wparam, {IDC_RETRY, IDC_SKIP, IDC_SKIP_ALL, IDCANCEL});
}

}  // namespace

ErrorAnswer ShowErrorDialog(HINSTANCE module, HWND owner, const ErrorShown& error) {
  if (!error.file) {
    MessageBoxA(owner, error.text, error.caption, MB_OK | MB_SETFOREGROUND | MB_ICONWARNING);
    return ErrorAnswer::kCancel;
  }
  // DialogBoxParamA returns the id given to EndDialog; its failure value (-1) falls to the default
  // case and counts as Cancel.
  switch (DialogBoxParamA(module, MAKEINTRESOURCEA(IDD_ERROR), owner, ErrorDialogProc,
                          reinterpret_cast<LPARAM>(&error))) {
    case IDC_RETRY:
      return ErrorAnswer::kRetry;
    case IDC_SKIP:
      return ErrorAnswer::kSkip;
    case IDC_SKIP_ALL:
      return ErrorAnswer::kSkipAll;
    default:
      return ErrorAnswer::kCancel;
  }
}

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
  // An owned dialog keeps the position its resource gives it.
  if (!GetWindow(dialog, GW_OWNER)) CenterOnScreen(dialog);
  SetForegroundWindow(dialog);
}

void CenterOnScreen(HWND window) {
  RECT r;
  if (!GetWindowRect(window, &r)) return;
  int w = r.right - r.left, h = r.bottom - r.top;
  // Example: a 1920-pixel screen and a 400-pixel window give x = (1920 - 400) / 2 = 760.
  int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
  int y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace sfx
