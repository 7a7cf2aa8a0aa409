/*
 * Parses the library's count strings and looks up texts by key through the attached source. Each
 * lookup tries the remembered look-ahead entry before scanning from entry 1, then records where
 * the scan stopped.
 */
#include "setup/ui/LanguageTexts.h"

#include <cstddef>

namespace {
constexpr size_t kMaxEntryLength = 255;  // the library's strings are read into 256 bytes
}

bool ParseCount(const std::string& text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t digits = i;
  int64_t n = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    n = n * 10 + (text[i++] - '0');
    // The bound admits 2147483648 so that "-2147483648" parses; the positive case is refused
    // below, and long digit runs stop here before int64 overflows.
    if (n > 2147483648LL) return false;
  }
  if (i == digits) return false;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i != text.size()) return false;
  if (negative) n = -n;
  if (n > 2147483647LL) return false;
  value = static_cast<int32_t>(n);
  return true;
}

void TLanguageTexts::Attach(TTextSource* source) {
  source_ = source;
  languageCount_ = 0;
  entryCount_ = 0;
  lookAhead_ = 0;
  if (source_ == nullptr) return;
  std::string text;
  int32_t n = 0;
  source_->ReadString(1, text);
  if (!ParseCount(text, n)) return;
  languageCount_ = n;
  text.clear();
  source_->ReadString(2, text);
  if (ParseCount(text, n)) entryCount_ = n;
}

void TLanguageTexts::SetLanguage(int32_t n) {
  // Capped at 255 because current_ is one byte.
  current_ = (n >= 1 && n <= languageCount_ && n <= 255) ? static_cast<uint8_t>(n) : 1;
}

std::string TLanguageTexts::ReadEntry(int32_t entry) {
  std::string text;
  if (source_ == nullptr) return text;
  ++entriesRead_;
  // Entry k is string k + 2, so entry 1 is string 3.
  source_->ReadString(static_cast<uint32_t>(entry) + 2, text);
  if (text.size() > kMaxEntryLength) text.resize(kMaxEntryLength);
  return text;
}

std::string TLanguageTexts::GetText(int32_t section, int32_t number) {
  const std::string key = std::to_string(current_) + ";" + std::to_string(section) + ";" +
                          std::to_string(number) + ";";
  // Past the last entry the look-ahead wraps to 0, which means none.
  auto after = [this](int32_t entry) { return entry < entryCount_ ? entry + 1 : 0; };

  if (lookAhead_ != 0) {
    const std::string entry = ReadEntry(lookAhead_);
    if (entry.compare(0, key.size(), key) == 0) {
      lookAhead_ = after(lookAhead_);
      return entry.substr(key.size());
    }
  }
  std::string found;
  int32_t last = 0;
  for (int32_t k = 1; k <= entryCount_; ++k) {
    last = k;
    const std::string entry = ReadEntry(k);
    if (entry.compare(0, key.size(), key) != 0) continue;
    found = entry.substr(key.size());
    if (!found.empty()) break;
  }
  // With 10 entries and a match at 4, the next lookup tries entry 5; a scan that finds no
  // non-empty match ends at 10, and after(10) clears the look-ahead.
  lookAhead_ = last == 0 ? 0 : after(last);
  return found;
}
