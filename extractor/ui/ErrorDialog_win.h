// The error dialog (resource 115: Retry, Skip, Skip all, Cancel) and the warning box, and
// what every question dialog of the extractor does alike.
#pragma once

#include <windows.h>

#include <initializer_list>

#include "extractor/core/Asking.h"

namespace sfx {

// Shows the error: the dialog when it names a file, else a warning box (whose OK counts as
// kCancel). `owner` is the main dialog or null (the dialog is then centred on the screen).
ErrorAnswer ShowErrorDialog(HINSTANCE module, HWND owner, const ErrorShown& error);

// The end of a question dialog, for its dialog procedure to return: a click on one of
// `buttons` ends the dialog with that button's id, closing the window ends it with IDCANCEL.
// TRUE when the message was one of those, FALSE otherwise.
INT_PTR EndOnButton(HWND dialog, UINT message, WPARAM wparam, std::initializer_list<int> buttons);

// Sets a question dialog's caption, centres it on the screen when it has no owner and brings
// it to the foreground.
void PrepareDialog(HWND dialog, const char* caption);

// Centres a window on the screen.
void CenterOnScreen(HWND window);

}  // namespace sfx
