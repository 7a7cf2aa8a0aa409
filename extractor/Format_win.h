// Formatting of the extractor's texts through the system's C library (msvcrt's _vsnprintf):
// snprintf in C++ goes to MinGW's own formatter, whose floating-point conversions the
// extractor never uses and would carry in every self-extracting file.
#pragma once

#include <cstddef>

namespace sfx {

// snprintf for the conversions the extractor writes (%s, %.*s, %d, %02d, %u, %lu, %%): the
// text is cut short when it does not fit, and always ends with a NUL within size bytes.
void FormatText(char* out, size_t size, const char* format, ...);

}  // namespace sfx
