// The per-file questions of the worker (overwrite, password): the dialogs only. What the
// answers mean is the worker's (core/Overwrite.cpp, core/Worker.cpp).
#pragma once

#include <windows.h>

#include "extractor/core/Asking.h"

namespace sfx {

// Resource 106, owned by `owner` (or centred on the screen without one).
OverwriteAnswer ShowOverwriteDialog(HINSTANCE module, HWND owner, const OverwriteShown& question);

// Resource 125: OK stores the typed password (at most 254 characters) in `password`
// (256 bytes).
PasswordAnswer ShowPasswordDialog(HINSTANCE module, HWND owner, const char* caption,
                                  const char* entry_name, char* password);

}  // namespace sfx
