// Command-line tokenizer and the portable halves of ProgramAvailable and BuildCommandLine.
// See CommandLine.h. The tokenizer works on the text up to its first character code 0, the
// way the platform sees a zero-terminated command line.
#include "setup/system/CommandLine.h"

#include <cstring>

#include "setup/script/Text1250.h"

namespace {

bool IsBlank(unsigned char c) { return c >= 1 && c <= 32; }

// Reads one token starting at pos (pos <= end); leaves pos behind it.
std::string ReadToken(const char* text, size_t end, size_t& pos) {
  // Skip blanks and empty quote pairs.
  while (pos < end) {
    unsigned char c = static_cast<unsigned char>(text[pos]);
    if (IsBlank(c)) {
      ++pos;
    } else if (c == '"' && end - pos >= 2 && text[pos + 1] == '"') {
      pos += 2;
    } else {
      break;
    }
  }
  std::string token;
  bool quoted = false;
  while (pos < end) {
    unsigned char c = static_cast<unsigned char>(text[pos]);
    if (!quoted && IsBlank(c)) break;
    ++pos;
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    // Characters past the limit are read and dropped.
    if (token.size() < kMaxTokenLength) token.push_back(static_cast<char>(c));
  }
  return token;
}

bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

std::string CommandToken(const std::string& text, int n) {
  const char* p = text.c_str();
  const size_t end = std::strlen(p);  // a character code 0 ends the command line
  size_t pos = 0;
  std::string token;
  for (int i = 0; i <= n; ++i) {
    token = ReadToken(p, end, pos);
    if (token.empty()) break;
  }
  return token;
}

bool ProgramAvailable(const std::string& commandLine, FileExistsFn fileExists) {
  const std::string program = CommandToken(commandLine, 0);
  if (PathFileName(program) == program) return true;  // found on the search path at start
  return fileExists(program);
}

std::string BuildCommandLine(const std::string& line, FindExecutableFn findExecutable) {
  const std::string first = CommandToken(line, 0);
  const std::string exe = findExecutable(first);
  std::string result;
  if (!SameText1250(PathFileName(exe), PathFileName(first))) {
    result = Quoted(exe) + " " + Quoted(first);  // a document, opened by its program
  } else {
    result = Quoted(first);
  }
  for (int i = 1;; ++i) {
    const std::string token = CommandToken(line, i);
    if (token.empty()) break;
    result += " " + Quoted(token);
  }
  return result;
}

std::string CutCommandLine(const std::string& line) {
  const std::string text(line.c_str());  // up to a character code 0, as the platform reads it
  return text.size() <= kMaxCommandLineLength ? text : text.substr(0, kMaxCommandLineLength);
}

std::string PathFileName(const std::string& path) {
  size_t i = path.size();
  while (i > 0 && !IsSeparator(path[i - 1])) --i;
  return path.substr(i);
}

std::string PathFolder(const std::string& path) {
  size_t i = path.size();
  while (i > 0 && !IsSeparator(path[i - 1])) --i;
  return path.substr(0, i);
}
