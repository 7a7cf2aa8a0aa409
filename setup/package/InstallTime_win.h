// The creation time installed files get: the program's start time, a local time.
#pragma once

#include <windows.h>

#include "setup/package/Install.h"

// Sets the creation time of an open file (opened with write access); a failure is ignored,
// as a file whose time cannot be set is still a good file.
inline void SetCreationTime(HANDLE file, const TStartTime& start) {
  SYSTEMTIME st = {};
  st.wYear = start.Year;
  st.wMonth = start.Month;
  st.wDay = start.Day;
  st.wHour = start.Hour;
  st.wMinute = start.Minute;
  st.wSecond = start.Second;
  FILETIME local, utc;
  if (SystemTimeToFileTime(&st, &local) && LocalFileTimeToFileTime(&local, &utc))
    SetFileTime(file, &utc, nullptr, nullptr);
}
