// Volume names and the relaunch batch: see Volumes.h.
#include "extractor/core/Volumes.h"

#include <cstring>

namespace sfx {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Appends text to out[*n], doubling every "%"; false when it does not fit (one byte is kept
// for the terminator).
bool Append(char* out, size_t size, size_t* n, const char* text, bool double_percent) {
  for (const char* p = text; *p; ++p) {
    size_t need = (double_percent && *p == '%') ? 2 : 1;
    if (size - *n <= need) return false;
    out[(*n)++] = *p;
    if (need == 2) out[(*n)++] = '%';
  }
  out[*n] = '\0';
  return true;
}

}  // namespace

bool NumberedVolumePath(const char* path, unsigned number, char out[kMaxPath]) {
  out[0] = '\0';
  size_t length = std::strlen(path);
  size_t name_start = 0;
  for (size_t i = 0; i < length; ++i)
    if (IsSeparator(path[i])) name_start = i + 1;
  size_t stem_end = length;
  for (size_t i = length; i > name_start; --i)
    if (path[i - 1] == '.') {
      stem_end = i - 1;
      break;
    }
  size_t rest = stem_end;
  while (rest > 1 && IsDigit(path[rest - 1])) --rest;
  // The number in decimal, at least two digits ("%02u").
  char reversed[16];
  int d = 0;
  do {
    reversed[d++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  if (d < 2) reversed[d++] = '0';
  char digits[16];
  for (int i = 0; i < d; ++i) digits[i] = reversed[d - 1 - i];
  size_t extension = length - stem_end;
  if (d <= 0 || rest + static_cast<size_t>(d) + extension >= kMaxPath) return false;
  std::memcpy(out, path, rest);
  std::memcpy(out + rest, digits, static_cast<size_t>(d));
  std::memcpy(out + rest + d, path + stem_end, extension + 1);
  return true;
}

bool IsPlainFileName(const char* name) {
  if (!name[0] || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  for (const char* p = name; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || std::strchr("\"*:<>?|/\\%", c)) return false;
  }
  return true;
}

size_t MakeRelaunchBatch(const RelaunchBatch& b, char* out, size_t size) {
  if (size == 0) return 0;
  size_t n = 0;
  out[0] = '\0';
  // Options of this run for the copy, rebuilt from what was parsed: a folder is quoted, and
  // a trailing backslash gets a "." so that no quote ever follows a backslash.
  bool ok = Append(out, size, &n, b.family == 0 ? "start /wait \"" : "start /wait \"\" \"", false) &&
            Append(out, size, &n, b.copy_path, true) && Append(out, size, &n, "\" ", false);
  if (ok && b.safe_mode) ok = Append(out, size, &n, "-s", false);
  if (ok && b.temp_folder) {
    size_t t = std::strlen(b.temp_folder);
    ok = Append(out, size, &n, b.safe_mode ? " -t \"" : "-t \"", false) &&
         Append(out, size, &n, b.temp_folder, true) &&
         (t == 0 || !IsSeparator(b.temp_folder[t - 1]) || Append(out, size, &n, ".", false)) &&
         Append(out, size, &n, "\"", false);
  }
  ok = ok && Append(out, size, &n, " -a \"", false) && Append(out, size, &n, b.archive_path, true) &&
       Append(out, size, &n, b.family == 0 ? "\"\r\ndeltree /Y \"" : "\"\r\nrmdir /s /q \"", false) &&
       Append(out, size, &n, b.folder, true) && Append(out, size, &n, "\"\r\n", false);
  if (!ok) {
    out[0] = '\0';
    return 0;
  }
  return n;
}

}  // namespace sfx
