// The installation script's reader: an INI text parsed once into memory and then queried
// many times (the loader reads about a hundred keys of one script).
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
// Portable: reads the file with the C library, no system headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

constexpr size_t kIniValueMax = 1023;  // longest text value handed out

enum class IniStatus {
  kOk,          // the file was read
  kMissing,     // no such file
  kUnreadable,  // the file exists but could not be read (locked, no access); reads as empty
};

// True when path names an existing file (not a folder).
bool IsExistingFile(const std::string& path);

class TIniFile {
 public:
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

  // The key names of a section in file order (duplicates listed once), for diagnostics.
  std::vector<std::string> ReadSectionKeys(const std::string& section) const;

  // The integer rule above on one text; false (value unchanged) when it is malformed.
  static bool ParseInteger(const std::string& text, int32_t& value);

 private:
  struct Value {
    bool present;      // false for a line without '=': the key reads as missing
    std::string text;  // trimmed, unquoted, cut
  };
  struct Section {
    std::string name;                             // trimmed, as written in the file
    std::vector<std::string> keyOrder;            // names as written, first occurrence
    std::unordered_map<std::string, Value> keys;  // upper-cased name -> first value
  };
  // A section or key name as it is looked up: trimmed of blanks, upper-cased.
  static std::string LookupName(const std::string& name);
  const Section* FindSection(const std::string& section) const;
  const std::string* FindValue(const std::string& section, const std::string& key) const;

  std::vector<Section> sections_;
  std::unordered_map<std::string, size_t> sectionIndex_;  // upper-cased name -> first section
};
