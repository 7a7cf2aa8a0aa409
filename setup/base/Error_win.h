// Win32 error codes turned into the user's message: the one place that does it.
#pragma once

#include <windows.h>

#include <string>

#include "setup/base/Error.h"

// The system's explanation of code, without its trailing line break (empty when the system
// has none).
std::string Win32ErrorText(DWORD code);
