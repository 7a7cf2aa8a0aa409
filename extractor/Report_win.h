// The error reporter: every failure of the extractor is shown here once, either in a
// warning box (no file name) or in the error dialog (resource 115: Retry, Skip, Skip all,
// Cancel). The answer goes into the process state: Skip all adds the case's class to the
// answer flags, Cancel (and the warning box's OK) sets the abort flag.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>

namespace sfx {

struct ReportArgs {
  int message = 0;
  DWORD system_error = 0;          // 0: none
  const char* file = nullptr;      // none: a warning box
  bool* retry = nullptr;           // given: Retry is offered and comes back set when chosen
  uint32_t skip_class = 0;         // one of the skip-all bits 0x01..0x10, or 0
  bool no_skip = false;            // Skip and Skip all are not offered
};

// Shows the report (unless its class is skipped already) and records the answer.
void Report(const ReportArgs& args);

// Shorthands: a warning box without a file name; a report naming a file.
void ReportBox(int message, DWORD system_error = 0);
void ReportFile(int message, DWORD system_error, const char* file, uint32_t skip_class,
                bool* retry = nullptr, bool no_skip = false);

// The message text followed by the system's explanation of `system_error` (no inserts),
// the whole cut to 450 characters.
void MessageWithSystemText(int message, DWORD system_error, char* out, size_t size);

// The end of a question dialog, for its dialog procedure to return: a click on one of
// `buttons` ends the dialog with that button's id, closing the window ends it with IDCANCEL.
// TRUE when the message was one of those, FALSE otherwise.
INT_PTR EndOnButton(HWND dialog, UINT message, WPARAM wparam, std::initializer_list<int> buttons);

// Sets a question dialog's caption, centres it on the screen when there is no main dialog
// (which owns it otherwise) and brings it to the foreground.
void PrepareDialog(HWND dialog, const char* caption);

// Centres a window on the screen.
void CenterOnScreen(HWND window);

}  // namespace sfx
