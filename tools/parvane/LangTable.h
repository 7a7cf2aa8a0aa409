// Language tables: the text files from which `parvane lang build` makes a language library
// (format in docs/language.md).
//
// One text a line: language, section, number and text, separated by tabs; empty lines and
// lines starting with # are skipped. The file is UTF-8 (a leading byte-order mark and
// CR LF line ends are accepted); every text must be expressible in Windows-1250, the
// character set the library's texts are read in. Setup reads an entry, its key
// "language;section;number;" included, into 255 characters, so longer entries are refused
// rather than cut. Languages are numbered 1, 2, ... without gaps; the text (0, 2) of a
// language names its icon.
//
// A table that parses is complete as far as the file format goes: keys are in range and
// unique, texts fit; which texts a program asks for is not checked here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/parvane/ToolStatus.h"

namespace parvane {

constexpr size_t kMaxLangEntryBytes = 255;  // key and text, in Windows-1250 bytes
constexpr int kMaxLanguage = 255;           // setup keeps the language in a byte
constexpr int kMaxLangKeyNumber = 65535;    // sections and numbers
constexpr int kIconSection = 0, kIconNumber = 2;

struct LangEntry {
  int language = 0;  // 1 to kMaxLanguage
  int section = 0;   // 0 to kMaxLangKeyNumber
  int number = 0;    // 0 to kMaxLangKeyNumber
  std::string text;  // Windows-1250
  int line = 0;      // line of the table, 0 when read from a library
};

struct LangTable {
  int languageCount = 0;
  std::vector<LangEntry> entries;  // in the order of the file

  // The text (0, 2) of a language, the name of its icon; empty when it has none.
  std::string IconName(int language) const;
  // The line that first mentions a language (0 when none).
  int FirstLine(int language) const;
};

// "language;section;number;text", the form in which the library holds an entry.
std::string LangEntryString(const LangEntry& entry);
// The inverse: false when the text does not start with three decimal numbers and ";".
bool ParseLangEntryString(const std::string& text, LangEntry* entry);

// Parses table text; name is used in messages ("NAME:LINE: ...").
ToolStatus ParseLangTable(const std::string& utf8, const std::string& name, LangTable& table);
ToolStatus LoadLangTable(const std::string& path, LangTable& table);

// Windows-1250 and Unicode, one character per byte. CodePointOf1250 gives 0 for the five
// bytes the code page leaves undefined; ByteOf1250 gives -1 for a character it lacks.
uint32_t CodePointOf1250(uint8_t byte);
int ByteOf1250(uint32_t codePoint);
// Decodes the UTF-8 character at *at and moves *at past it; false on bytes that are not
// UTF-8 (overlong forms and surrogates included).
bool NextUtf8(const std::string& text, size_t* at, uint32_t* codePoint);

}  // namespace parvane
