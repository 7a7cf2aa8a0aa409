// Windows side of the macro module: the registry reader and the start time as the
// system's own time record.
#pragma once

#include <windows.h>

#include "setup/script/Macros.h"

// The registry through the system's API: opens the key for reading only (never creates
// it) and reads string values (REG_SZ, REG_EXPAND_SZ unexpanded), whatever their length.
class TWinRegistryReader : public TRegistryReader {
 public:
  bool ReadString(TRegRoot root, const std::string& keyPath, const std::string& name,
                  std::string& value) const override;
};

// StartTime as a SYSTEMTIME (local time, millisecond 0), for stamping installed files.
inline SYSTEMTIME StartSystemTime() {
  SYSTEMTIME st;
  st.wYear = StartTime.Year;
  st.wMonth = StartTime.Month;
  st.wDayOfWeek = StartTime.DayOfWeek;
  st.wDay = StartTime.Day;
  st.wHour = StartTime.Hour;
  st.wMinute = StartTime.Minute;
  st.wSecond = StartTime.Second;
  st.wMilliseconds = StartTime.Milliseconds;
  return st;
}
