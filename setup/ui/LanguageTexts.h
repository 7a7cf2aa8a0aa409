// The texts of setup's windows, looked up by (section, number) in a language library.
//
// The library holds string 1, the number of languages; string 2, the number of entries;
// and the entries as strings 3 onwards, each "language;section;number;text" with decimal
// numbers. A text is the entry whose key ("language;section;number;") begins its string;
// an entry is read at most 255 characters long.
//
// Lookups remember the entry after the last one found (a one-entry look-ahead): windows
// ask for their texts section by section with rising numbers, and when the library lists
// them in that order, each request is served without a scan. A scan from the first entry
// stops at the first match that has a text; an empty text does not stop it.
//
// Failures are swallowed, never thrown: without a library every text is empty; a count
// that is not a decimal number stays 0, and the count after it is not read.
//
// Portable: the library is reached through TTextSource; the Windows side reads the
// library's string resources (LanguageLibrary_win.h).
#pragma once

#include <cstdint>
#include <string>

class TTextSource {
 public:
  virtual ~TTextSource() = default;
  // String id of the library; false (text empty) when it has none.
  virtual bool ReadString(uint32_t id, std::string& text) = 0;
};

class TLanguageTexts {
 public:
  // Reads the two counts from source (kept, not owned; null: no library). The current
  // language stays as it is.
  void Attach(TTextSource* source);
  // No library any more: counts 0, every text empty.
  void Detach() { Attach(nullptr); }

  // The current language becomes n when 1 <= n <= LanguageCount, else 1.
  void SetLanguage(int32_t n);
  int32_t CurrentLanguage() const { return current_; }
  int32_t LanguageCount() const { return languageCount_; }
  int32_t EntryCount() const { return entryCount_; }

  // The text of (section, number) in the current language, or empty.
  std::string GetText(int32_t section, int32_t number);
  // The name of the current language's icon: text (0, 2).
  std::string IconName() { return GetText(0, 2); }

  // How many entries the lookups read so far (for the tests of the look-ahead).
  uint64_t EntriesRead() const { return entriesRead_; }

 private:
  std::string ReadEntry(int32_t entry);

  TTextSource* source_ = nullptr;
  int32_t languageCount_ = 0;
  int32_t entryCount_ = 0;
  uint8_t current_ = 1;
  int32_t lookAhead_ = 0;  // entry after the last one found; 0: none
  uint64_t entriesRead_ = 0;
};

// The value of a count string: optional spaces, an optional sign, decimal digits, optional
// spaces; false for anything else (empty text, letters, a number out of range).
bool ParseCount(const std::string& text, int32_t& value);
