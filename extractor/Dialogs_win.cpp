// Overwrite question (resource 106) and password dialog (resource 125). Asked for the worker
// thread, they are shown on the main dialog's thread while the worker waits.
#include "extractor/Dialogs_win.h"

#include <cstdio>
#include <cstring>

#include "extractor/Format_win.h"
#include "extractor/MainDialog_win.h"
#include "extractor/Report_win.h"
#include "extractor/State_win.h"
#include "extractor/core/Messages.h"
#include "extractor/resource.h"

namespace sfx {
namespace {

// Handed to OverwriteProc as the WM_INITDIALOG lparam. It lives on AskOverwrite's stack, which
// outlasts the dialog because DialogBoxParamA returns only after the dialog has ended.
// protected_file is true only when overwrite-all is already in force and the file is protected.
struct OverwriteData {
  const char* caption;
  const char* old_name;
  const char* old_info;
  const char* new_name;
  const char* new_info;
  bool protected_file;
};

INT_PTR CALLBACK OverwriteProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      const OverwriteData* d = reinterpret_cast<const OverwriteData*>(lparam);
      PrepareDialog(dialog, d->caption);
      SetDlgItemTextA(dialog, IDC_OLD_NAME, d->old_name);
      SetDlgItemTextA(dialog, IDC_OLD_INFO, d->old_info);
      // For a protected file, the new file's details give way to the question whether protected
      // files should be overwritten too.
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
      return TRUE;
    }
  }
  // The ids listed are the ones AskOverwrite maps to answers; IDCANCEL falls to its default case,
  // kCancel.
  return EndOnButton(dialog, message, wparam, {IDYES, IDC_YES_ALL, IDC_SKIP, IDC_SKIP_ALL, IDCANCEL});
}

// password points at the caller's 256-byte buffer and is written only when OK is pressed.
struct PasswordData {
  const char* caption;
  const char* name;
  char* password;
};

INT_PTR CALLBACK PasswordProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      const PasswordData* d = reinterpret_cast<const PasswordData*>(lparam);
      // WM_COMMAND does not carry this lparam, so the data is stored with the window for the OK
      // handler below.
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      PrepareDialog(dialog, d->caption);
      SetDlgItemTextA(dialog, IDC_FILE_NAME, d->name);
      SendDlgItemMessageA(dialog, IDC_PASSWORD, EM_LIMITTEXT, 255, 0);
      SetFocus(GetDlgItem(dialog, IDC_PASSWORD));
      // Returns FALSE because focus was set to the password box here; returning TRUE would let the
      // system move focus to the first control.
      return FALSE;
    }
    case WM_COMMAND:
      // The text is read on OK, before EndOnButton ends the dialog. A count of 255 leaves room for
      // the terminator, and an empty box or a failed read leaves an empty password.
      if (LOWORD(wparam) == IDOK) {
        PasswordData* d = reinterpret_cast<PasswordData*>(GetWindowLongPtrA(dialog, DWLP_USER));
        if (!GetDlgItemTextA(dialog, IDC_PASSWORD, d->password, 255)) d->password[0] = '\0';
      }
      break;
  }
  return EndOnButton(dialog, message, wparam, {IDOK, IDC_SKIP, IDC_SKIP_ALL, IDCANCEL});
}

}  // namespace

void FileInfoText(uint64_t size, const FILETIME& time, char* out, size_t out_size) {
  char number[kNumberText];
  // When the locale gives no separator, the number is formatted without one.
  char separator[8] = "";
  if (!GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, sizeof separator))
    separator[0] = '\0';
  FormatThousands(size, separator, number);
  FILETIME local;
  SYSTEMTIME st;
  std::memset(&st, 0, sizeof st);
  // st is all zeros when either conversion fails, so the fallbacks below print zeros.
  if (!FileTimeToLocalFileTime(&time, &local) || !FileTimeToSystemTime(&local, &st))
    std::memset(&st, 0, sizeof st);
  char date[64];
  char clock[64];
  if (!GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, sizeof date))
    FormatText(date, sizeof date, "%d.%d.%d", st.wDay, st.wMonth, st.wYear);
  if (!GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, clock, sizeof clock))
    FormatText(clock, sizeof clock, "%d:%02d:%02d", st.wHour, st.wMinute, st.wSecond);
  FormatText(out, out_size, "%s, %s, %s", number, date, clock);
}

OverwriteAnswer AskOverwrite(const ExistingFile& existing, const char* archive_name,
                             uint64_t new_size, const FILETIME& new_time) {
  // When called from the worker, the same call runs on the dialog thread while the worker waits;
  // answer keeps kCancel if the lambda never writes it.
  if (OffDialogThread()) {
    OverwriteAnswer answer = OverwriteAnswer::kCancel;
    RunOnDialogThread([&] { answer = AskOverwrite(existing, archive_name, new_size, new_time); });
    return answer;
  }
  uint32_t answers = g.answers.load();
  // Skip-all takes precedence over everything, overwrite-all included.
  if (answers & kSkipExisting) return OverwriteAnswer::kSkip;
  // Read-only, hidden or system files count as protected.
  bool is_protected = (existing.attributes &
                       (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
  bool ask_protected = false;
  // Overwrite-all covers unprotected files; a protected file also needs kOverwriteProtected, or it
  // is asked about with the protected question. Example: a read-only file with only kOverwriteAll
  // set shows the question, and Yes all then adds kOverwriteProtected, so later protected files
  // are overwritten without asking.
  if (answers & kOverwriteAll) {
    if (!is_protected || (answers & kOverwriteProtected)) return OverwriteAnswer::kYes;
    ask_protected = true;
  }
  char caption[320];
  DialogCaption(MessageText(kMsgOverwriteCaption), caption, sizeof caption);
  char old_info[160];
  char new_info[160];
  FileInfoText(existing.size, existing.time, old_info, sizeof old_info);
  FileInfoText(new_size, new_time, new_info, sizeof new_info);
  OverwriteData d{caption, existing.path, old_info, archive_name, new_info, ask_protected};
  INT_PTR r = DialogBoxParamA(g.module, MAKEINTRESOURCEA(IDD_OVERWRITE), g.main_dialog,
                              OverwriteProc, reinterpret_cast<LPARAM>(&d));
  switch (r) {
    case IDYES:
      return OverwriteAnswer::kYes;
    case IDC_YES_ALL:
      // The choice is remembered in g.answers for later entries. kOverwriteProtected is set when
      // the protected question was asked, because kOverwriteAll is already set in that case.
      g.answers.fetch_or(ask_protected ? kOverwriteProtected : kOverwriteAll);
      return OverwriteAnswer::kYes;
    case IDC_SKIP:
      return OverwriteAnswer::kSkip;
    case IDC_SKIP_ALL:
      g.answers.fetch_or(kSkipExisting);
      return OverwriteAnswer::kSkip;
    default:
      return OverwriteAnswer::kCancel;
  }
}

PasswordAnswer AskPassword(const char* entry_name, char* password) {
  if (OffDialogThread()) {
    PasswordAnswer answer = PasswordAnswer::kCancel;
    RunOnDialogThread([&] { answer = AskPassword(entry_name, password); });
    return answer;
  }
  char caption[320];
  DialogCaption(MessageText(kMsgPasswordCaption), caption, sizeof caption);
  PasswordData d{caption, entry_name, password};
  INT_PTR r = DialogBoxParamA(g.module, MAKEINTRESOURCEA(IDD_PASSWORD), g.main_dialog,
                              PasswordProc, reinterpret_cast<LPARAM>(&d));
  // Skip all sets kSkipEncrypted, which makes ExtractData skip later encrypted entries without
  // asking.
  switch (r) {
    case IDOK:
      return PasswordAnswer::kOk;
    case IDC_SKIP:
      return PasswordAnswer::kSkip;
    case IDC_SKIP_ALL:
      g.answers.fetch_or(kSkipEncrypted);
      return PasswordAnswer::kSkipAll;
    // IDCANCEL, and the -1 that DialogBoxParamA returns on failure, both mean cancel.
    default:
      return PasswordAnswer::kCancel;
  }
}

}  // namespace sfx
