// The one INI reading rule of setup: the installation script and the uninstall log are both
// read through it. An INI text is parsed once into memory and then queried many times (the
// loader reads about a hundred keys of one script).
//
// Rules, the same as the system's private-profile reading:
// - A line whose first non-blank character is '[' starts a section; its name runs to the
//   last ']' of the line and is trimmed of blanks. A line "name=value" is a key; the name
//   is trimmed of blanks. A line without '=' names a key that has no value (it reads as
//   missing). A line starting with ';' is a comment. Lines end in CR LF, LF or CR. Names
//   asked for are trimmed of blanks too.
// - Section and key names match without regard to case (Windows-1250 letters too).
//   When a section name appears twice, only its first occurrence is searched; when a key
//   appears twice in a section, the first one wins.
// - A text value is trimmed of blanks; a value enclosed in a matching pair of single or
//   double quotation marks loses them; then it is cut to 1023 characters. A missing key
//   gives the caller's default; a key with nothing after '=' gives empty text.
// - Integers: optional sign, then decimal digits, or hexadecimal digits after "0x", "0X"
//   or "$". Anything else (empty text, stray characters, a value outside the signed
//   32-bit range) is malformed and gives the default. Hexadecimal values up to FFFFFFFF are
//   taken as 32-bit patterns ($FFFFFFFF is -1).
// - Booleans are integers: 0 is false, any other number true, malformed gives the default.
// - Byte fields keep the low 8 bits of the integer.
// Text is 8-bit and is never converted; a NUL byte ends the line's content.
//
// Besides answering lookups, the parsed text keeps every line that carries something
// (keys, duplicates, keys without value, comments, lines before the first section) in file
// order, so that a writer built on this reader (the uninstall log) can rewrite a file
// without losing what it held. Only blank lines and the layout of a line (blanks around
// names, text behind a section's ']') are not kept.
//
// Portable: reads the file with the C library, no system headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

constexpr size_t kIniValueMax = 1023;  // longest text value handed out

// A lookup the script's loader made, recorded when a trace is set (TIniFile::SetTrace): the
// authoring tool learns from it which sections and keys setup reads, of what kind, with
// what default, so its check and the script's reference cannot fall behind the loader.
enum class TIniKind : uint8_t { kText, kInteger, kByte, kBool };
struct TIniRead {
  std::string section;
  std::string key;          // the key; for a field of a numbered list, the field's name
  TIniKind kind;
  std::string defaultText;  // the default as text (fields of a list: empty)
  std::string itemPrefix;   // fields of a list: the item prefix (Reg, Run, Item); else empty
  std::string countKey;     // fields of a list: the list's count key
};

enum class IniStatus {
  kOk,          // the file was read
  kMissing,     // no such file
  kUnreadable,  // the file exists but could not be read (locked, no access); reads as empty
};

// True when path names an existing file (not a folder).
bool IsExistingFile(const std::string& path);

class TIniFile {
 public:
  // One line of a section as the rule sees it.
  enum class TLineKind : uint8_t {
    kValue,    // name=value
    kNoValue,  // a name without '=': reads as missing, hides a later value of that name
    kComment,  // a line starting with ';'
  };
  struct TLine {
    TLineKind kind;
    std::string name;  // the trimmed key name; for a comment the whole trimmed line
    std::string raw;   // kValue: the trimmed text after '=', quotes and length as written
    int number = 0;    // the line's number in the text, from 1
  };
  struct TSection {
    std::string name;          // trimmed, as written
    bool headed;               // false for the lines before the first section line
    std::vector<TLine> lines;  // in file order, duplicates and comments included
    int number = 0;            // the number of its section line (0: not headed)
  };

  TIniFile() = default;

  // Reads and parses the whole file, replacing what was loaded before. An unreadable
  // file leaves the object empty, as the system's reader then finds no keys.
  IniStatus Load(const std::string& path);
  // Parses a script held in memory (size bytes; NUL bytes are allowed).
  void Parse(const char* data, size_t size);
  void Parse(const std::string& text) { Parse(text.data(), text.size()); }

  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const;
  int32_t ReadInteger(const std::string& section, const std::string& key,
                      int32_t defaultValue) const;
  uint8_t ReadByte(const std::string& section, const std::string& key,
                   uint8_t defaultValue) const;
  bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;

  // The section names in file order, each name once (as its first section writes it).
  std::vector<std::string> ReadSectionNames() const;
  // The key names of a section in file order (duplicates listed once, keys without value
  // included, comments not).
  std::vector<std::string> ReadSectionKeys(const std::string& section) const;

  // Everything parsed, in file order (see the note at the top).
  const std::vector<TSection>& Sections() const { return sections_; }
  // The same, handed over without a copy; the reader is left empty.
  std::vector<TSection> TakeSections();

  // Records every lookup of the Read functions (and the fields a list's loader knows, through
  // NoteListField) into *trace, or nothing (nullptr, the default).
  void SetTrace(std::vector<TIniRead>* trace) const { trace_ = trace; }
  bool Tracing() const { return trace_ != nullptr; }
  void NoteListField(const std::string& section, const char* prefix, const char* countKey,
                     const char* field, TIniKind kind) const;

  // The integer rule above on one text; false (value unchanged) when it is malformed.
  static bool ParseInteger(const std::string& text, int32_t& value);
  // A section or key name as it is compared: trimmed of blanks, upper-cased. Two names
  // are the same name when their lookup names are equal.
  static std::string LookupName(const std::string& name);
  // A value as it is handed out from the text written after '=': trimmed, unquoted, cut.
  static std::string ValueOf(const std::string& written);

 private:
  const TSection* FindSection(const std::string& section) const;
  // The line that answers for a key (a kValue or kNoValue line), or nullptr.
  const TLine* FindLine(const std::string& section, const std::string& key) const;
  // The key index of a headed section, made on its first use.
  const std::unordered_map<std::string, size_t>& KeyIndex(const TSection& s) const;

  void Note(const std::string& section, const std::string& key, TIniKind kind,
            const std::string& defaultText) const;
  int32_t Integer(const std::string& section, const std::string& key, int32_t defaultValue) const;

  mutable std::vector<TIniRead>* trace_ = nullptr;
  std::vector<TSection> sections_;
  std::unordered_map<std::string, size_t> sectionIndex_;  // lookup name -> first headed section
  // Per section: lookup name -> its first key line, made when a lookup first needs it. So
  // lookups change these two members: a reader is not for use by several threads at once.
  mutable std::vector<std::unordered_map<std::string, size_t>> keyIndex_;
  mutable std::vector<bool> keyIndexed_;
};
