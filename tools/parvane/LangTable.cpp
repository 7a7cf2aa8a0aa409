// ParseLangTable and the Windows-1250 helpers: see LangTable.h.
#include "tools/parvane/LangTable.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <tuple>

#include "tools/parvane/FileIo.h"
#include "tools/parvane/SfxBuild.h"  // Cp1250ToUtf8, ReadWholeFile

namespace parvane {

namespace {

// Messages take the form NAME:LINE: WHAT, with lines counted from 1 over every line of the file.
ToolStatus LineError(const std::string& name, int line, const std::string& what) {
  return ToolStatus::Error(name + ":" + std::to_string(line) + ": " + what);
}

// The code points of the 256 bytes, built once from the tool's one Windows-1250 table.
const std::array<uint32_t, 256>& CodePoints() {
  // Each byte is decoded through Cp1250ToUtf8. A byte whose result fails to decode, or decodes to
  // U+FFFD, keeps 0, which callers read as "no code point". The table is built on first use only.
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
      std::string utf8 = parvane::Cp1250ToUtf8(std::string(1, static_cast<char>(b)));
      size_t at = 0;
      uint32_t cp = 0;
      if (NextUtf8(utf8, &at, &cp) && cp != 0xFFFD) t[b] = cp;
    }
    return t;
  }();
  return table;
}

// A key number: decimal digits without leading zeros, from low to high.
bool KeyNumber(const std::string& text, int low, int high, int* value) {
  // At most five digits keep v within int (99999 at most). A leading zero fails except in "0"
  // itself, so "07" is rejected while "7" and "0" pass when in range.
  if (text.empty() || text.size() > 5 || (text.size() > 1 && text[0] == '0')) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < low || v > high) return false;
  *value = v;
  return true;
}

std::string Hex(uint32_t cp) {
  char buf[16];
  // 0x7F gives "U+007F" and 0x1F600 gives "U+1F600".
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

// The text of a line in Windows-1250, or a message saying why it has none.
bool TextOf(const std::string& utf8, std::string* text, std::string* why) {
  // Converts one character at a time. A tab also fails here as a control character, so a text
  // cannot hold one. The byte position in messages counts from 1 within the text, not within the
  // line.
  text->clear();
  for (size_t at = 0; at < utf8.size();) {
    size_t start = at;
    uint32_t cp;
    if (!NextUtf8(utf8, &at, &cp)) {
      *why = "the text is not valid UTF-8 (byte " + std::to_string(start + 1) + " of the text)";
      return false;
    }
    if (cp < 0x20 || cp == 0x7F) {
      *why = "the text holds a control character (" + Hex(cp) + ")";
      return false;
    }
    int b = ByteOf1250(cp);
    if (b < 0) {
      *why = "the character '" + utf8.substr(start, at - start) + "' (" + Hex(cp) +
             ") is not in Windows-1250";
      return false;
    }
    text->push_back(static_cast<char>(b));
  }
  return true;
}

}  // namespace

// Gives 0 for byte 0 and for every byte the table leaves without a character.
uint32_t CodePointOf1250(uint8_t byte) { return CodePoints()[byte]; }

int ByteOf1250(uint32_t codePoint) {
  // The reverse map starts at byte 1, so 0 is never returned. If two bytes shared a code point,
  // emplace would keep the lower byte.
  static const std::map<uint32_t, int> bytes = [] {
    std::map<uint32_t, int> m;
    for (int b = 1; b < 256; ++b)
      if (CodePoints()[b] != 0) m.emplace(CodePoints()[b], b);
    return m;
  }();
  auto it = bytes.find(codePoint);
  return it == bytes.end() ? -1 : it->second;
}

// Decodes one UTF-8 sequence at *at and moves *at past it only on success. It fails at the end of
// the text, on a stray continuation byte or a lead byte of five or more bytes, on a cut-off
// sequence, and on overlong forms, surrogates and code points above U+10FFFF. For example, C0 80
// builds 0, which is below least 0x80, so it fails.
bool NextUtf8(const std::string& text, size_t* at, uint32_t* codePoint) {
  size_t i = *at;
  if (i >= text.size()) return false;
  uint8_t c = static_cast<uint8_t>(text[i]);
  uint32_t cp;
  size_t n;
  uint32_t least;  // smallest code point of the form: anything below is overlong
  if (c < 0x80) { cp = c; n = 1; least = 0; }
  else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 2; least = 0x80; }
  else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 3; least = 0x800; }
  else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; n = 4; least = 0x10000; }
  else return false;
  if (text.size() - i < n) return false;
  for (size_t k = 1; k < n; ++k) {
    uint8_t cc = static_cast<uint8_t>(text[i + k]);
    if ((cc & 0xC0) != 0x80) return false;
    cp = cp << 6 | (cc & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  *at = i + n;
  *codePoint = cp;
  return true;
}

// The text of entry (language, kIconSection, kIconNumber), or empty when there is none.
// ParseLangTable allows each key only once, so a parsed table has at most one such entry.
std::string LangTable::IconName(int language) const {
  for (const LangEntry& e : entries)
    if (e.language == language && e.section == kIconSection && e.number == kIconNumber) return e.text;
  return {};
}

// 0 means the language has no entry, since parsed lines count from 1.
int LangTable::FirstLine(int language) const {
  for (const LangEntry& e : entries)
    if (e.language == language) return e.line;
  return 0;
}

std::string LangEntryString(const LangEntry& e) {
  return std::to_string(e.language) + ";" + std::to_string(e.section) + ";" + std::to_string(e.number) +
         ";" + e.text;
}

// Reads three keys, each ended by ';' and each from 0 to kMaxLangKeyNumber; language 0 passes
// here, unlike in a table. The rest, ';'s included, is kept as the text. line is 0 because the
// string has no source line.
bool ParseLangEntryString(const std::string& text, LangEntry* entry) {
  size_t at = 0;
  int values[3];
  for (int& v : values) {
    size_t semi = text.find(';', at);
    if (semi == std::string::npos ||
        !KeyNumber(text.substr(at, semi - at), 0, kMaxLangKeyNumber, &v))
      return false;
    at = semi + 1;
  }
  entry->language = values[0];
  entry->section = values[1];
  entry->number = values[2];
  entry->text = text.substr(at);
  entry->line = 0;
  return true;
}

ToolStatus ParseLangTable(const std::string& utf8, const std::string& name, LangTable& table) {
  table = LangTable();
  std::map<std::tuple<int, int, int>, int> seen;  // key -> line
  int lineNo = 0;
  // A UTF-8 byte order mark at the start is skipped.
  size_t at = utf8.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (at < utf8.size()) {
    size_t end = utf8.find('\n', at);
    if (end == std::string::npos) end = utf8.size();
    std::string line = utf8.substr(at, end - at);
    at = end + 1;
    // lineNo counts skipped lines too, so messages point at the file's own lines. A trailing CR is
    // dropped so CRLF files parse the same way.
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#' || line.find_first_not_of(" \t") == std::string::npos) continue;

    // The first three tab-ended fields are the keys. Everything after the third tab is the text,
    // which may be empty.
    std::string fields[3];
    size_t from = 0;
    bool split = true;
    for (std::string& f : fields) {
      size_t tab = line.find('\t', from);
      if (tab == std::string::npos) {
        split = false;
        break;
      }
      f = line.substr(from, tab - from);
      from = tab + 1;
    }
    if (!split)
      return LineError(name, lineNo, "expected language<TAB>section<TAB>number<TAB>text");
    LangEntry e;
    e.line = lineNo;
    if (!KeyNumber(fields[0], 1, kMaxLanguage, &e.language))
      return LineError(name, lineNo, "bad key: the language must be a number from 1 to " +
                                         std::to_string(kMaxLanguage) + " without leading zeros, not '" +
                                         fields[0] + "'");
    if (!KeyNumber(fields[1], 0, kMaxLangKeyNumber, &e.section))
      return LineError(name, lineNo, "bad key: the section must be a number from 0 to " +
                                         std::to_string(kMaxLangKeyNumber) +
                                         " without leading zeros, not '" + fields[1] + "'");
    if (!KeyNumber(fields[2], 0, kMaxLangKeyNumber, &e.number))
      return LineError(name, lineNo, "bad key: the number must be a number from 0 to " +
                                         std::to_string(kMaxLangKeyNumber) +
                                         " without leading zeros, not '" + fields[2] + "'");
    std::string why;
    if (!TextOf(line.substr(from), &e.text, &why)) return LineError(name, lineNo, why);
    // The limit counts the entry as stored, key included: "1;0;2;english" is 13 bytes, one per
    // character, since the text is now Windows-1250.
    size_t bytes = LangEntryString(e).size();
    if (bytes > kMaxLangEntryBytes)
      return LineError(name, lineNo, "the entry is " + std::to_string(bytes) +
                                         " characters long with its key; at most " +
                                         std::to_string(kMaxLangEntryBytes) + " are read");
    if (e.section == kIconSection && e.number == kIconNumber && !e.text.empty() && e.text[0] == '#')
      return LineError(name, lineNo, "an icon name may not begin with '#' (that names an icon by number)");
    auto placed = seen.emplace(std::make_tuple(e.language, e.section, e.number), lineNo);
    if (!placed.second)
      return LineError(name, lineNo, "bad key: language " + std::to_string(e.language) + " section " +
                                         std::to_string(e.section) + " number " + std::to_string(e.number) +
                                         " is already given on line " + std::to_string(placed.first->second));
    // languageCount is the highest language given, and the check after the loop requires every
    // lower one to be present too.
    if (e.language > table.languageCount) table.languageCount = e.language;
    table.entries.push_back(std::move(e));
  }
  if (table.entries.empty()) return ToolStatus::Error(name + ": the table holds no text");
  // For a missing language, the search for the next one ends by languageCount at the latest, since
  // that language has entries. With languages 1 and 3, language 2 is missing and the error names
  // the first line of language 3.
  for (int language = 1; language <= table.languageCount; ++language)
    if (table.FirstLine(language) == 0) {
      // Name the first line of the next language that is there.
      int next = language + 1;
      while (table.FirstLine(next) == 0) ++next;
      return LineError(name, table.FirstLine(next),
                       "language " + std::to_string(next) + " is given, language " + std::to_string(language) +
                           " is not: languages are numbered 1, 2, ... without gaps");
    }
  return ToolStatus::Ok();
}

ToolStatus LoadLangTable(const std::string& path, LangTable& table) {
  std::vector<uint8_t> bytes;
  const SfxStatus read = ReadWholeFile(path, &bytes);
  if (!read.ok()) return ToolStatus::Error(read.error);
  // The path names the table in every message.
  return ParseLangTable(std::string(bytes.begin(), bytes.end()), path, table);
}

}  // namespace parvane
