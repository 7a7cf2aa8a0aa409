// Formatting of the extractor's texts through the system's C library (msvcrt's _vsnprintf):
// snprintf in C++ goes to MinGW's own formatter, whose floating-point conversions the
// extractor never uses and would carry in every self-extracting file.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace sfx {

// snprintf for the conversions the extractor writes (%s, %.*s, %d, %02d, %u, %lu, %%): the
// text is cut short when it does not fit, and always ends with a NUL within size bytes.
void FormatText(char* out, size_t size, const char* format, ...);

// "size, date, time" of a file in the user's locale (local time from a UTC file time).
void FileInfoText(uint64_t size, const FILETIME& time, char* out, size_t out_size);

// A number with the user locale's thousands separator.
void LocaleThousands(uint64_t value, char* out);

}  // namespace sfx
