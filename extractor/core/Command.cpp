// The header's command: see Command.h.
#include "extractor/core/Command.h"

#include <cstring>
#include <initializer_list>

namespace sfx {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Only ASCII capitals are folded, and only on the path's side, so every suffix given to EndsWith
// must already be lower case.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EndsWith(const char* path, const char* suffix) {
  size_t n = std::strlen(path), m = std::strlen(suffix);
  if (n < m) return false;
  for (size_t i = 0; i < m; ++i)
    if (Lower(path[n - m + i]) != suffix[i]) return false;
  return true;
}

}  // namespace

const char* SplitCommand(const char* command, char program[kMaxPath]) {
  const char* p = command;
  size_t n = 0;
  bool quoted = *p == '"';
  if (quoted) ++p;
  while (*p && (quoted ? *p != '"' : !IsBlank(*p))) {
    // Stops one byte short, so the terminator always fits: program keeps at most kMaxPath - 1
    // characters.
    if (n == kMaxPath - 1) return nullptr;
    program[n++] = *p++;
  }
  program[n] = '\0';
  // An unclosed quote runs to the end of the command, which leaves the parameters empty.
  if (quoted && *p == '"') ++p;
  while (IsBlank(*p)) ++p;
  return p;
}

bool CommandPath(const char* folder, const char* program, char out[kMaxPath]) {
  // Any colon counts, so a drive-relative "C:setup.exe" is also used without joining.
  const bool absolute = (program[0] == '\\' && program[1] == '\\') || std::strchr(program, ':');
  if (absolute) {
    size_t n = std::strlen(program);
    if (n >= kMaxPath) return false;
    std::memcpy(out, program, n + 1);
    return true;
  }
  if (std::strlen(folder) + std::strlen(program) + 2 > kMaxPath) return false;
  std::memcpy(out, folder, std::strlen(folder) + 1);
  return AppendName(out, program);
}

CommandKind KindOfCommand(const char* path) {
  // Case is folded, so "SETUP.INF" gives kInf and "run.Bat" gives kProgram.
  if (EndsWith(path, ".inf")) return CommandKind::kInf;
  for (const char* suffix : {".exe", ".com", ".bat"})
    if (EndsWith(path, suffix)) return CommandKind::kProgram;
  return CommandKind::kDocument;
}

}  // namespace sfx
