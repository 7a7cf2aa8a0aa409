// The creation time installed files get: the program's start time, a local time.
#pragma once

#include <windows.h>

#include "setup/package/Install.h"
#include "setup/script/Macros_win.h"

// Sets the creation time of an open file (opened with write access); a failure is ignored,
// as a file whose time cannot be set is still a good file.
inline void SetCreationTime(HANDLE file, const TStartTime& start) {
  SYSTEMTIME st = ToSystemTime(start);
  FILETIME local, utc;
  if (SystemTimeToFileTime(&st, &local) && LocalFileTimeToFileTime(&local, &utc))
    SetFileTime(file, &utc, nullptr, nullptr);
}
