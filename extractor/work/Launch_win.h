// After unpacking: the header's command and the deletion of a temporary folder.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include "extractor/base/Handles_win.h"

namespace sfx {

using ShellExecuteExFunction = BOOL(WINAPI*)(SHELLEXECUTEINFOA*);

// ERROR_ELEVATION_REQUIRED (Windows Vista and later; the headers hide it from older targets).
constexpr DWORD kErrorElevationRequired = 740;

// Starts file (with parameters, may be null or empty) through the shell's execute
// (ShellExecuteExA, or a test's stand-in): the default verb, the process handle asked for
// (into *process; the shell may start none, as for a document opened in a running program),
// waiting for a DDE conversation, no error UI. When the system answers that the program needs
// elevation (ERROR_ELEVATION_REQUIRED), starts it again with the verb "runas", which asks
// the user for it. Returns the system error (ERROR_NO_ASSOCIATION when no program opens the
// file, ERROR_CANCELLED when the user refused the elevation), 0 on success.
DWORD Execute(ShellExecuteExFunction execute, const char* file, const char* parameters,
              Handle* process);

struct Run;

// Runs the header's command in the destination folder. Returns 0 or 1 (reported).
int RunCommand(Run& run);
// The same through `execute` (the shell's ShellExecuteExA, or a test's stand-in; null: the
// shell could not be loaded, a failure to start).
int RunCommandWith(Run& run, ShellExecuteExFunction execute);

// Deletes the temporary folder (the one this run made, else the one the destination path
// names) with everything inside it.
void DeleteTempFolder(Run& run);

}  // namespace sfx
