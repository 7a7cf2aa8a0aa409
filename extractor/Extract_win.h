// The start routine and the worker thread that unpacks every entry of the archive.
#pragma once

#include <windows.h>

namespace sfx {

// Prepares the destination folder, locates the central directory, makes the temporary
// sub-folder when the header asks for one and starts the worker thread (g.worker).
// Returns 0 when the worker runs, 1 when the run must end (reported).
int StartRoutine();

// The worker thread: unpacks every entry; exits with 0, or 1 after a cancel or failure.
DWORD WINAPI WorkerThread(void* unused);

}  // namespace sfx
