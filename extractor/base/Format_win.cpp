// See Format_win.h.
#include "extractor/base/Format_win.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "extractor/core/Paths.h"

namespace sfx {

// Builds the extractor's display texts: bounded formatting through _vsnprintf, numbers with the
// user's thousands separator, and a file's "size, date, time" line, where each failed locale call
// falls back to an empty separator or a fixed numeric layout.
void FormatText(char* out, size_t size, const char* format, ...) {
  if (size == 0) return;
  va_list args;
  va_start(args, format);
  // Writes at most size - 1 characters; the NUL only when the text is shorter (else -1).
  const int n = _vsnprintf(out, size - 1, format, args);
  va_end(args);
  // A cut text returns -1. With size 8 and a 10-character text, 7 characters are written and the
  // NUL goes at out[7].
  out[n >= 0 && static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size - 1] = '\0';
}

void LocaleThousands(uint64_t value, char* out) {
  char separator[8] = "";
  if (!GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, sizeof separator))
    separator[0] = '\0';
  FormatThousands(value, separator, out);
}

void FileInfoText(uint64_t size, const FILETIME& time, char* out, size_t out_size) {
  char number[kNumberText];
  LocaleThousands(size, number);
  FILETIME local;
  SYSTEMTIME st;
  std::memset(&st, 0, sizeof st);
  if (!FileTimeToLocalFileTime(&time, &local) || !FileTimeToSystemTime(&local, &st))
    std::memset(&st, 0, sizeof st);
  char date[64];
  char clock[64];
  if (!GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, sizeof date))
    FormatText(date, sizeof date, "%d.%d.%d", st.wDay, st.wMonth, st.wYear);
  if (!GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, clock, sizeof clock))
    FormatText(clock, sizeof clock, "%d:%02d:%02d", st.wHour, st.wMinute, st.wSecond);
  FormatText(out, out_size, "%s, %s, %s", number, date, clock);
}

}  // namespace sfx
