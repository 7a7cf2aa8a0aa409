// The script's encoding and the uninstaller's registration: see ScriptText.h.
#include "tools/parvane/ScriptText.h"

#include <algorithm>
#include <vector>

#include "setup/script/IniFile.h"
#include "tools/parvane/LangTable.h"  // NextUtf8, ByteOf1250

namespace parvane {
namespace {

// Returns true only when the whole text decodes as UTF-8 and at least one code point is 0x80 or
// above. It stops with false at the first sequence that does not decode. Pure ASCII also gives
// false, so such a script is copied byte for byte, which is the same text in either encoding.
bool IsUtf8WithNonAscii(const std::string& text) {
  bool non_ascii = false;
  uint32_t code_point = 0;
  for (size_t at = 0; at < text.size();) {
    if (!NextUtf8(text, &at, &code_point)) return false;
    non_ascii = non_ascii || code_point >= 0x80;
  }
  return non_ascii;
}

// One line of a script: [begin, end) without its line end, next: where the next line starts.
struct Line {
  size_t begin, end, next;
};

// Splits on CR, LF or a CRLF pair, which counts as one line end. Example: "a\r\nb" gives {0,1,3}
// and {3,4,4}. A last line without a line end has next == end, which AddUninstallRegistration uses
// to tell whether it must add one. An empty text gives no lines.
std::vector<Line> Lines(const std::string& text) {
  std::vector<Line> lines;
  for (size_t pos = 0; pos < text.size();) {
    size_t stop = pos;
    while (stop < text.size() && text[stop] != '\r' && text[stop] != '\n') ++stop;
    // stop + 1 passes the text's end when the last line has no terminator; the min below clamps it
    // to the size.
    size_t next = stop + 1;
    if (stop < text.size() && text[stop] == '\r' && next < text.size() && text[next] == '\n') ++next;
    lines.push_back({pos, stop, std::min(next, text.size())});
    pos = next;
  }
  return lines;
}

// The section name of a section line, or "" (as the INI reader sees it).
std::string SectionOf(const std::string& line) {
  // Leading blanks and tabs are skipped and the name runs to the last ']', so "  [Name] x" still
  // yields the looked-up form of "Name".
  const size_t open = line.find_first_not_of(" \t");
  const size_t close = line.rfind(']');
  if (open == std::string::npos || line[open] != '[' || close == std::string::npos || close <= open)
    return "";
  return TIniFile::LookupName(line.substr(open + 1, close - open - 1));
}

}  // namespace

// A marked script has its three mark bytes skipped before decoding. An unmarked script is
// converted only when IsUtf8WithNonAscii accepted it, so every other script is copied unchanged.
ToolStatus DecodeScript(const std::string& bytes, const std::string& name, ScriptText* text) {
  static const std::string kMark = "\xEF\xBB\xBF";
  const bool marked = bytes.compare(0, kMark.size(), kMark) == 0;
  text->from_utf8 = marked || IsUtf8WithNonAscii(bytes);
  if (!text->from_utf8) {
    text->cp1250 = bytes;
    return ToolStatus::Ok();
  }
  text->cp1250.clear();
  int line = 1, column = 1;
  // The column advances once per code point in the loop's step. After a line end it is set to 0,
  // so the next character is column 1.
  for (size_t at = marked ? kMark.size() : 0; at < bytes.size(); ++column) {
    const size_t start = at;
    uint32_t code_point = 0;
    // The position is built before decoding, so an error names the first byte of the failing
    // character.
    const std::string where = name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": ";
    // Only a marked script can fail to decode here, because an unmarked one reaches this loop only
    // after decoding cleanly.
    if (!NextUtf8(bytes, &at, &code_point))
      return ToolStatus::Error(where + "the script starts with a UTF-8 mark but this is not UTF-8");
    const int byte = ByteOf1250(code_point);
    if (byte < 0)
      return ToolStatus::Error(where + "the character \"" + bytes.substr(start, at - start) +
                               "\" has no code in Windows-1250, the code page setup reads the script in");
    text->cp1250 += static_cast<char>(byte);
    // In a CRLF pair the CR does not count; the LF after it raises the line once. A lone CR counts
    // as a line end.
    if (code_point == '\n' || (code_point == '\r' && (at >= bytes.size() || bytes[at] != '\n'))) {
      ++line;
      column = 0;
    }
  }
  return ToolStatus::Ok();
}

// Rejects '/', '\\', ':' and any byte outside 0x21..0x7E, whether char is signed or not, so
// blanks, control bytes and bytes above 127 fail. An empty name passes both tests.
bool IsPlainBesideName(const std::string& name) {
  return name.find_first_of("/\\:") == std::string::npos &&
         std::all_of(name.begin(), name.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

// Example: "Suite\Tool 2" becomes "Suite Tool 2"; the length is kept.
std::string UninstallKeyFromTitle(const std::string& title) {
  std::string key = title;
  std::replace(key.begin(), key.end(), '\\', ' ');
  return key;
}

std::string AddUninstallRegistration(const std::string& script, const UninstallEntry& entry) {
  // CRLF is chosen when the script holds any CRLF or holds no LF at all (empty or single-line);
  // otherwise LF.
  const std::string eol = script.find("\r\n") != std::string::npos || script.find('\n') == std::string::npos
                              ? "\r\n" : "\n";
  const std::string section = TIniFile::LookupName("UnInstall Register");
  const std::vector<Line> lines = Lines(script);
  // lines.size() stands for "not found" in these three markers.
  size_t at = lines.size();    // the section's line
  size_t last = lines.size();  // its last line of substance
  size_t counted = lines.size();  // its count line
  int32_t count = 0;
  for (size_t l = 0; l < lines.size(); ++l) {
    const std::string text = script.substr(lines[l].begin, lines[l].end - lines[l].begin);
    const std::string name = SectionOf(text);
    // Lines before the section are skipped. The section's own line starts as its last line of
    // substance.
    if (at == lines.size()) {
      if (name == section) at = last = l;
      continue;
    }
    // The next section ends the scan. Blank lines are skipped, so last stays on the final
    // non-blank line.
    if (!name.empty()) break;
    if (text.find_first_not_of(" \t") == std::string::npos) continue;
    last = l;
    const size_t eq = text.find('=');
    // Only the first Regs line is taken. A value that does not parse, or is negative, counts as 0,
    // so numbering then starts at Reg1.
    if (counted == lines.size() && eq != std::string::npos && TIniFile::LookupName(text.substr(0, eq)) == "REGS") {
      counted = l;
      if (!TIniFile::ParseInteger(TIniFile::ValueOf(text.substr(eq + 1)), count) || count < 0) count = 0;
    }
  }

  const std::string key = kUninstallRoot + entry.key;
  // An empty folder falls back to the <InstallDir> macro.
  const std::string folder = entry.folder.empty() ? std::string("<InstallDir>") : entry.folder;
  const std::string program = folder + "\\" + kUninstallerName;
  // The two commands are doubly quoted: the script's reader takes the outer pair away.
  const struct {
    const char* name;
    std::string data;
    int type;  // 1 text, 2 number
  } values[] = {
      {"DisplayName", "<AppTitle>", 1},
      {"DisplayVersion", "<Version>", 1},
      {"Publisher", "<Company>", 1},
      {"DisplayIcon", program, 1},
      {"InstallLocation", folder, 1},
      {"EstimatedSize", std::to_string((entry.size_bytes + 1023) / 1024), 2},
      {"UninstallString", "\"\"" + program + "\" \"<DelListFile>\"\"", 1},
      {"QuietUninstallString", "\"\"" + program + "\" /s \"<DelListFile>\"\"", 1},
      {"NoModify", "1", 2},
      {"NoRepair", "1", 2},
  };
  std::string items = "; The uninstaller's entry in the list of installed programs, added by parvane build" + eol;
  // Numbering continues after the author's count. With Regs=3 the ten values become Reg4..Reg13,
  // and the count line says Regs=13.
  int32_t n = count;
  for (const auto& v : values) {
    const std::string reg = "Reg" + std::to_string(++n);
    items += reg + "Key=" + key + eol + reg + "ValueName=" + v.name + eol + reg + "ValueData=" + v.data +
             eol + reg + "ValueDataType=" + std::to_string(v.type) + eol;
  }
  const std::string regs = "Regs=" + std::to_string(n);

  // Without the section, a line end is added first if the script lacks a final one, then a blank
  // line and the new section.
  if (at == lines.size()) {
    std::string out = script;
    if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += eol;
    return out + eol + "[UnInstall Register]" + eol + regs + eol + items;
  }
  // The entries go behind the section's last line of substance (blank lines stay before the
  // next section); the count replaces the author's count line, or comes first in the section.
  const size_t insert = lines[last].next;
  // A last line of substance at the file's end has no line end of its own, so one is supplied
  // before the items.
  const std::string line_end = lines[last].next == lines[last].end ? eol : "";
  // Without a count line, Regs goes directly under the section line. When the section is empty
  // (last == at), that eol already ends the count line, so no extra line end is added.
  if (counted == lines.size())
    return script.substr(0, lines[at].next) + (lines[at].next == lines[at].end ? eol : "") + regs + eol +
           script.substr(lines[at].next, insert - lines[at].next) + (last == at ? "" : line_end) + items + script.substr(insert);
  // Only the count line's text (begin..end) is replaced; its own line end and everything after it
  // stay.
  return script.substr(0, lines[counted].begin) + regs +
         script.substr(lines[counted].end, insert - lines[counted].end) + line_end + items +
         script.substr(insert);
}

}  // namespace parvane
