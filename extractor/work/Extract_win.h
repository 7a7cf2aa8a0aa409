// The start routine and the worker thread that unpacks every entry of the archive.
#pragma once

#include <windows.h>

namespace sfx {

struct Run;

// Prepares the destination folder, locates the central directory, makes the temporary
// sub-folder when the header asks for one and starts the worker thread (run.worker).
// Returns 0 when the worker runs or the user goes back to the main dialog (no worker then),
// 1 when the run must end (reported).
int StartRoutine(Run& run);

// The worker thread, given the run: unpacks every entry; exits with 0, or 1 after a cancel
// or failure.
DWORD WINAPI WorkerThread(void* run);

}  // namespace sfx
