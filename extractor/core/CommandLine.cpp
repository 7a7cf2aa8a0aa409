// Command-line parsing: see CommandLine.h. Paths are cut to 259 characters.
#include "extractor/core/CommandLine.h"

#include <cstring>

namespace sfx {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Copies one token (quoted or not) into out (at most kMaxPath - 1 characters kept) and
// returns the text after it.
const char* CopyToken(const char* p, char out[kMaxPath], bool stop_at_tab) {
  size_t n = 0;
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') {
      if (n < kMaxPath - 1) out[n++] = *p;
      ++p;
    }
    if (*p == '"') ++p;
  } else {
    while (*p && *p != ' ' && !(stop_at_tab && *p == '\t')) {
      if (n < kMaxPath - 1) out[n++] = *p;
      ++p;
    }
  }
  out[n] = '\0';
  return p;
}

}  // namespace

const char* ReadProgramToken(const char* command_line, char own[kMaxPath]) {
  const char* p = command_line;
  while (IsBlank(*p)) ++p;
  p = CopyToken(p, own, true);
  size_t n = std::strlen(own);
  if ((n < 5 || own[n - 4] != '.') && kMaxPath - 1 - n >= 4) std::memcpy(own + n, ".exe", 5);
  return p;
}

bool ParseOptions(const char* rest, Options* options) {
  const char* p = rest;
  while (true) {
    while (IsBlank(*p)) ++p;
    if (!*p) return true;
    if (*p != '-') return false;
    char letter = p[1];
    p += 2;
    if (letter == 's') {
      if (*p && !IsBlank(*p)) return false;
      options->safe_mode = true;
      continue;
    }
    if (letter != 't' && letter != 'a') return false;
    while (IsBlank(*p)) ++p;
    if (!*p) return false;  // the option's path is missing
    char* out = letter == 't' ? options->temp : options->archive;
    p = CopyToken(p, out, true);
    if (!*out) return false;
    if (letter == 't') options->has_temp = true;
    else options->has_archive = true;
  }
}

}  // namespace sfx
