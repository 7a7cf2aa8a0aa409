// Entry point of the main dialog (resource 100). The dialog itself, with its folder field,
// browse button, about section and progress bar, is not part of this program yet: without
// its resource the dialog cannot be created, which is reported as such (message 29).
#include <windows.h>

#include "extractor/Dialogs_win.h"
#include "extractor/Report_win.h"
#include "extractor/State_win.h"
#include "extractor/core/Messages.h"
#include "extractor/resource.h"

namespace sfx {
namespace {

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      g.main_dialog = dialog;
      SetWindowTextA(dialog, g.title);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, 1);
        return TRUE;
      }
      break;
    case WM_DESTROY:
      g.main_dialog = nullptr;
      break;
  }
  return FALSE;
}

}  // namespace

int RunMainDialog() {
  INT_PTR r = DialogBoxParamA(g.module, MAKEINTRESOURCEA(IDD_MAIN), nullptr, MainDialogProc, 0);
  if (r == -1 || r == 0) {
    DWORD error = GetLastError();
    ReportBox(kMsgDialog, error ? error : ERROR_RESOURCE_NAME_NOT_FOUND);
    return 1;
  }
  return static_cast<int>(r);
}

}  // namespace sfx
