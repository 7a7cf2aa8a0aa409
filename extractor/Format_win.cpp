// See Format_win.h.
#include "extractor/Format_win.h"

#include <cstdarg>
#include <cstdio>

namespace sfx {

void FormatText(char* out, size_t size, const char* format, ...) {
  if (size == 0) return;
  va_list args;
  va_start(args, format);
  // Writes at most size - 1 characters; the NUL only when the text is shorter (else -1).
  const int n = _vsnprintf(out, size - 1, format, args);
  va_end(args);
  out[n >= 0 && static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size - 1] = '\0';
}

}  // namespace sfx
