// The extractor's command line: the program's own path (first token) and the options
// -s (safe mode), -t path (folder for temporary files), -a path (archive to unpack).
// Portable; the caller passes the text it got from the system.
#pragma once

#include "extractor/core/Paths.h"

namespace sfx {

struct Options {
  bool safe_mode = false;
  bool has_temp = false;       // -t given
  char temp[kMaxPath] = {};    // its folder, at most 259 characters
  bool has_archive = false;    // -a given: volume mode
  char archive[kMaxPath] = {}; // its path, at most 259 characters
};

// Reads the first token (the program's own path as typed): blanks and tabs are skipped; a
// quoted token runs to the closing quote, an unquoted one to the next blank or tab. When
// the token is shorter than 5 characters or its fourth character from the end is not ".",
// ".exe" is appended (when it fits). Returns the text after the token.
const char* ReadProgramToken(const char* command_line, char own[kMaxPath]);

// Parses the options after the program token. Returns false when the help text must be
// shown: an unknown letter (also -l and -?), a missing path, or anything but a blank or "-"
// where an option is expected.
bool ParseOptions(const char* rest, Options* options);

}  // namespace sfx
