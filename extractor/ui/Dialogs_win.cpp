// Overwrite question (resource 106) and password dialog (resource 125).
#include "extractor/ui/Dialogs_win.h"

#include "extractor/core/Messages.h"
#include "extractor/ui/ErrorDialog_win.h"
#include "extractor/ui/resource.h"

namespace sfx {
namespace {

// At WM_INITDIALOG, lparam is the OverwriteShown handed to DialogBoxParamA. For a protected file,
// the label and the new file's info are hidden and the new-name control shows the question. Every
// other message goes to EndOnButton with the five ids ShowOverwriteDialog turns into answers.
INT_PTR CALLBACK OverwriteProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      const OverwriteShown* d = reinterpret_cast<const OverwriteShown*>(lparam);
      PrepareDialog(dialog, d->caption);
      SetDlgItemTextA(dialog, IDC_OLD_NAME, d->old_name);
      SetDlgItemTextA(dialog, IDC_OLD_INFO, d->old_info);
      if (d->protected_file) {
        ShowWindow(GetDlgItem(dialog, IDC_WITH_LABEL), SW_HIDE);
        ShowWindow(GetDlgItem(dialog, IDC_NEW_INFO), SW_HIDE);
        HWND label = GetDlgItem(dialog, IDC_NEW_NAME);
        // The question is text, not a path: it wraps instead of losing its middle.
        LONG_PTR style = GetWindowLongPtrA(label, GWL_STYLE);
        SetWindowLongPtrA(label, GWL_STYLE, style & ~static_cast<LONG_PTR>(SS_PATHELLIPSIS));
        SetDlgItemTextA(dialog, IDC_NEW_NAME, MessageText(kMsgProtected));
      } else {
        SetDlgItemTextA(dialog, IDC_NEW_NAME, d->new_name);
        SetDlgItemTextA(dialog, IDC_NEW_INFO, d->new_info);
      }
      // TRUE lets the system give focus to the first control.
      return TRUE;
    }
  }
  return EndOnButton(dialog, message, wparam, {IDYES, IDC_YES_ALL, IDC_SKIP, IDC_SKIP_ALL, IDCANCEL});
}

// password points to the caller's buffer; the dialog writes at most 255 bytes into it, terminator
// included.
struct PasswordData {
  const char* caption;
  const char* name;
  char* password;
};

INT_PTR CALLBACK PasswordProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      const PasswordData* d = reinterpret_cast<const PasswordData*>(lparam);
      // WM_COMMAND carries no pointer to this data, so it is kept in DWLP_USER. It lives on
      // ShowPasswordDialog's stack, which stays valid while the modal dialog runs.
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      PrepareDialog(dialog, d->caption);
      SetDlgItemTextA(dialog, IDC_FILE_NAME, d->name);
      SendDlgItemMessageA(dialog, IDC_PASSWORD, EM_LIMITTEXT, 255, 0);
      SetFocus(GetDlgItem(dialog, IDC_PASSWORD));
      // FALSE because SetFocus has already put the focus on the password field; TRUE would let the
      // system move it.
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        PasswordData* d = reinterpret_cast<PasswordData*>(GetWindowLongPtrA(dialog, DWLP_USER));
        // A return of 0 means an empty field or a failure; the buffer is emptied so it never keeps
        // earlier contents.
        if (!GetDlgItemTextA(dialog, IDC_PASSWORD, d->password, 255)) d->password[0] = '\0';
      }
      // It breaks instead of returning so that EndOnButton still closes the dialog on IDOK.
      break;
  }
  return EndOnButton(dialog, message, wparam, {IDOK, IDC_SKIP, IDC_SKIP_ALL, IDCANCEL});
}

}  // namespace

OverwriteAnswer ShowOverwriteDialog(HINSTANCE module, HWND owner, const OverwriteShown& q) {
  switch (DialogBoxParamA(module, MAKEINTRESOURCEA(IDD_OVERWRITE), owner, OverwriteProc,
                          reinterpret_cast<LPARAM>(&q))) {
    case IDYES:
      return OverwriteAnswer::kYes;
    case IDC_YES_ALL:
      return OverwriteAnswer::kYesAll;
    case IDC_SKIP:
      return OverwriteAnswer::kSkip;
    case IDC_SKIP_ALL:
      return OverwriteAnswer::kSkipAll;
    default:
      return OverwriteAnswer::kCancel;
  }
}

PasswordAnswer ShowPasswordDialog(HINSTANCE module, HWND owner, const char* caption,
                                  const char* entry_name, char* password) {
  PasswordData d{caption, entry_name, password};
  // The answer comes from the button that ended the dialog; as with the overwrite question, any
  // other result is a cancel.
  switch (DialogBoxParamA(module, MAKEINTRESOURCEA(IDD_PASSWORD), owner, PasswordProc,
                          reinterpret_cast<LPARAM>(&d))) {
    case IDOK:
      return PasswordAnswer::kOk;
    case IDC_SKIP:
      return PasswordAnswer::kSkip;
    case IDC_SKIP_ALL:
      return PasswordAnswer::kSkipAll;
    default:
      return PasswordAnswer::kCancel;
  }
}

}  // namespace sfx
