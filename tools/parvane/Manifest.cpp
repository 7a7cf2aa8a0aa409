// Manifest parser: one statement a line, words separated by blanks, a word in double
// quotes may contain blanks, '#' starts a comment outside quotes.
//   version A.B.C | short TEXT | long TEXT
//   section [type=N] [must=0|1] [init=0|1]
//   file PATH [as NAME]
#include "tools/parvane/Manifest.h"

#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "setup/package/Package.h"
#include "tools/parvane/FileIo.h"

namespace parvane {

namespace {

// Builds the "NAME:LINE: what" message that every parse error of this file uses.
ToolStatus LineError(const std::string& name, int line, const std::string& what) {
  return ToolStatus::Error(name + ":" + std::to_string(line) + ": " + what);
}

// Splits one line into words; false on an unterminated quote.
bool SplitWords(const std::string& line, std::vector<std::string>& words) {
  // Blanks, tabs and CR all separate words, so CR LF line ends leave no stray '\r' in a word. A
  // quoted word runs to the next '"' and may hold '#' or blanks; `""` gives an empty word. An
  // unquoted word also ends at '"' or '#', so `ab"c d"` splits into "ab" and "c d".
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      const size_t close = line.find('"', i + 1);
      if (close == std::string::npos) return false;
      words.push_back(line.substr(i + 1, close - i - 1));
      i = close + 1;
    } else {
      size_t j = i;
      while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r' &&
             line[j] != '"' && line[j] != '#')
        ++j;
      words.push_back(line.substr(i, j - i));
      i = j;
    }
  }
  return true;
}

// A decimal number 0 .. most.
bool ParseNumber(const std::string& text, unsigned most, unsigned& value) {
  // At most five digits keeps v at 99999 or less, so the loop cannot overflow; leading zeros pass
  // ("007" reads as 7).
  if (text.empty() || text.size() > 5) return false;
  unsigned v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + unsigned(c - '0');
  }
  if (v > most) return false;
  value = v;
  return true;
}

bool IsAbsolute(const std::string& path) {
  // Absolute means a leading slash or backslash, or a drive colon in the second place, as in
  // "C:x".
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return true;
  return path.size() >= 2 && path[1] == ':';
}

// The form in which two stored names collide on Windows: ASCII letters in lower case.
std::string FoldedName(const std::string& name) {
  // Only A-Z are folded; bytes 0x80 and up (Windows-1250 letters) are compared as written.
  std::string folded = name;
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return folded;
}

std::string BaseName(const std::string& path) {
  // "dir/a.txt" gives "a.txt"; a path ending in a separator gives an empty name, which
  // IsPlainStoredName then refuses.
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

ToolStatus ParseManifest(const std::string& text, const std::string& name,
                         const std::string& base_dir, Manifest& manifest) {
  manifest = Manifest();
  // The map is cleared on each section line, so a stored name may repeat in different sections but
  // not within one.
  std::unordered_map<std::string, int> names;  // stored names of the current section -> line
  size_t start = 0;
  int line_no = 0;
  // The `<=` lets a last line without '\n' be parsed; a text ending in '\n' yields one more empty
  // line, which is skipped.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    ++line_no;
    std::vector<std::string> w;
    if (!SplitWords(line, w)) return LineError(name, line_no, "a quoted word is not closed");
    if (w.empty()) continue;
    const std::string& key = w[0];
    if (key == "version") {
      unsigned a = 0, b = 0, c = 0;
      char dot1 = 0, dot2 = 0, extra = 0;
      // The trailing %c makes "1.2.3x" convert six fields, so only exactly three dotted numbers
      // give 5.
      if (w.size() != 2 ||
          std::sscanf(w[1].c_str(), "%u%c%u%c%u%c", &a, &dot1, &b, &dot2, &c, &extra) != 5 ||
          dot1 != '.' || dot2 != '.' || a > 255 || b > 255 || c > 255)
        return LineError(name, line_no, "version must be three numbers 0-255, as 2.0.0");
      manifest.version[0] = uint8_t(a);
      manifest.version[1] = uint8_t(b);
      manifest.version[2] = uint8_t(c);
    } else if (key == "short" || key == "long") {
      // The limits count bytes of the word, which equal characters in 8-bit text.
      const size_t most = key == "short" ? 3 : 10;
      if (w.size() != 2) return LineError(name, line_no, key + " takes one text");
      if (w[1].size() > most)
        return LineError(name, line_no, key + " text is longer than " + std::to_string(most) + " characters");
      (key == "short" ? manifest.short_text : manifest.long_text) = w[1];
    } else if (key == "section") {
      ManifestSection section;
      section.line = line_no;
      // A setting given twice keeps the last value; a word without '=' gets an empty value, which
      // ParseNumber refuses.
      for (size_t i = 1; i < w.size(); ++i) {
        const size_t eq = w[i].find('=');
        const std::string field = w[i].substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : w[i].substr(eq + 1);
        unsigned v = 0;
        if (field == "type" && ParseNumber(value, 255, v)) {
          section.type = uint8_t(v);
        } else if (field == "must" && ParseNumber(value, 1, v)) {
          section.inst_must = v != 0;
        } else if (field == "init" && ParseNumber(value, 1, v)) {
          section.inst_init = v != 0;
        } else {
          return LineError(name, line_no, "unknown section setting '" + w[i] +
                                             "' (use type=0-255, must=0|1, init=0|1)");
        }
      }
      if (manifest.sections.size() == 255)
        return LineError(name, line_no, "a package holds at most 255 sections");
      manifest.sections.push_back(section);
      names.clear();
    } else if (key == "file") {
      if (manifest.sections.empty())
        return LineError(name, line_no, "a file must follow a section line");
      ManifestFile file;
      file.line = line_no;
      if (w.size() == 2) {
        file.stored_name = BaseName(w[1]);
      } else if (w.size() == 4 && w[2] == "as") {
        file.stored_name = w[3];
      } else {
        return LineError(name, line_no, "use: file PATH [as NAME]");
      }
      // An empty path can only come from a quoted `""`, since unquoted words are never empty.
      if (w[1].empty()) return LineError(name, line_no, "the file path is empty");
      if (!IsPlainStoredName(file.stored_name))
        return LineError(name, line_no, "stored name '" + file.stored_name +
                                           "' is not a plain file name (1-255 characters, no \\ / : "
                                           "or control characters, not . or ..)");
      // Relative paths are joined to base_dir: with base_dir "a/b", "x.txt" becomes "a/b/x.txt".
      file.source = (base_dir.empty() || IsAbsolute(w[1])) ? w[1] : base_dir + "/" + w[1];
      ManifestSection& section = manifest.sections.back();
      if (section.files.size() == 65535)
        return LineError(name, line_no, "a section holds at most 65535 files");
      // Keyed by the folded name, so "Readme.txt" and "README.TXT" clash; a failed emplace leaves
      // the first line in the map for the message.
      const auto used = names.emplace(FoldedName(file.stored_name), line_no);
      if (!used.second)
        return LineError(name, line_no, "stored name '" + file.stored_name + "' is already used in this section (line " +
                                           std::to_string(used.first->second) + ")");
      section.files.push_back(file);
    } else {
      return LineError(name, line_no, "unknown statement '" + key + "'");
    }
  }
  return ToolStatus::Ok();
}

ToolStatus LoadManifest(const std::string& path, Manifest& manifest) {
  // The whole file is read in binary mode, so the parser sees CR LF bytes, which SplitWords treats
  // as blanks.
  std::FILE* f = OpenFile(path, "rb");
  if (f == nullptr) return ToolStatus::Error(path + ": cannot open the manifest");
  std::string text;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return ToolStatus::Error(path + ": cannot read the manifest");
  const size_t slash = path.find_last_of("/\\");
  // "m.txt" gives base_dir ".", "a/b/m.txt" gives "a/b", and "/m.txt" keeps the root "/" rather
  // than an empty string.
  const std::string base_dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  return ParseManifest(text, path, base_dir, manifest);
}

}  // namespace parvane
