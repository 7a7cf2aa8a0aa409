// Windows side of the macro module: the registry reader, the start-up facts asked of the
// system, and the start time as the system's own time record.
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

// The system's time record of a TSystemTime (the same fields in the same order).
inline SYSTEMTIME ToSystemTime(const TSystemTime& t) {
  SYSTEMTIME st;
  st.wYear = t.Year;
  st.wMonth = t.Month;
  st.wDayOfWeek = t.DayOfWeek;
  st.wDay = t.Day;
  st.wHour = t.Hour;
  st.wMinute = t.Minute;
  st.wSecond = t.Second;
  st.wMilliseconds = t.Milliseconds;
  return st;
}

// The same the other way round.
inline TSystemTime FromSystemTime(const SYSTEMTIME& st) {
  TSystemTime t;
  t.Year = st.wYear;
  t.Month = st.wMonth;
  t.DayOfWeek = st.wDayOfWeek;
  t.Day = st.wDay;
  t.Hour = st.wHour;
  t.Minute = st.wMinute;
  t.Second = st.wSecond;
  t.Milliseconds = st.wMilliseconds;
  return t;
}

// The start-up facts as the system gives them now (local time, millisecond 0).
TStartupFacts AskStartupFacts();
