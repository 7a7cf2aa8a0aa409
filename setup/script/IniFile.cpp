// The script reader. Parsing keeps, per section, the final (trimmed, unquoted, cut) value
// of the first occurrence of every key, so a lookup is two hash probes on upper-cased names.
#include "setup/script/IniFile.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "setup/script/Text1250.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// [begin, end) shrunk past blanks on both sides.
void TrimRange(const char*& begin, const char*& end) {
  while (begin < end && IsBlank(*begin)) ++begin;
  while (end > begin && IsBlank(end[-1])) --end;
}

// The value as handed out: a matching pair of quotation marks dropped, then at most
// kIniValueMax characters.
std::string FinalValue(const char* begin, const char* end) {
  size_t length = static_cast<size_t>(end - begin);
  if (length >= 2 && (*begin == '"' || *begin == '\'') && end[-1] == *begin) {
    ++begin;
    length -= 2;
  }
  if (length > kIniValueMax) length = kIniValueMax;
  return std::string(begin, length);
}

int DigitValue(char c, int base) {
  int v;
  if (c >= '0' && c <= '9')
    v = c - '0';
  else if (c >= 'a' && c <= 'f')
    v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    v = c - 'A' + 10;
  else
    return -1;
  return v < base ? v : -1;
}

}  // namespace

bool IsExistingFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) != S_IFDIR;
}

IniStatus TIniFile::Load(const std::string& path) {
  sections_.clear();
  sectionIndex_.clear();
  if (!IsExistingFile(path)) return IniStatus::kMissing;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return IniStatus::kUnreadable;
  std::string text;
  char buffer[16384];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return IniStatus::kUnreadable;
  Parse(text.data(), text.size());
  return IniStatus::kOk;
}

void TIniFile::Parse(const char* data, size_t size) {
  sections_.clear();
  sectionIndex_.clear();
  Section* current = nullptr;  // keys before the first section belong to no section
  size_t pos = 0;
  while (pos < size) {
    // One line: up to CR, LF or CR LF.
    size_t stop = pos;
    while (stop < size && data[stop] != '\r' && data[stop] != '\n') ++stop;
    size_t next = stop + 1;
    if (stop < size && data[stop] == '\r' && next < size && data[next] == '\n') ++next;
    const char* begin = data + pos;
    const char* end = data + stop;
    pos = next;

    // The content ends at a NUL byte, as in a C string.
    if (const void* nul = std::memchr(begin, 0, static_cast<size_t>(end - begin)))
      end = static_cast<const char*>(nul);
    TrimRange(begin, end);
    if (begin == end || *begin == ';') continue;

    if (*begin == '[') {
      const char* close = end;
      while (close > begin && close[-1] != ']') --close;
      if (close == begin) continue;  // no closing bracket: not a section line
      const char* nameBegin = begin + 1;
      const char* nameEnd = close - 1;
      TrimRange(nameBegin, nameEnd);
      sections_.push_back(Section{std::string(nameBegin, nameEnd), {}, {}});
      current = &sections_.back();
      sectionIndex_.emplace(UpperCase1250(current->name), sections_.size() - 1);
      continue;
    }
    if (!current) continue;

    const char* eq = static_cast<const char*>(std::memchr(begin, '=', static_cast<size_t>(end - begin)));
    const char* nameEnd = eq ? eq : end;
    const char* valueBegin = eq ? eq + 1 : end;
    const char* nameBegin = begin;
    TrimRange(nameBegin, nameEnd);
    const char* valueEnd = end;
    TrimRange(valueBegin, valueEnd);
    std::string name(nameBegin, nameEnd);
    // A line without '=' names a key without a value: it reads as missing, and it hides
    // a later line of the same name.
    Value value{eq != nullptr, eq ? FinalValue(valueBegin, valueEnd) : std::string()};
    auto inserted = current->keys.emplace(UpperCase1250(name), std::move(value));
    if (inserted.second) current->keyOrder.push_back(std::move(name));
  }
}

std::string TIniFile::LookupName(const std::string& name) {
  const char* begin = name.data();
  const char* end = begin + name.size();
  TrimRange(begin, end);
  return UpperCase1250(std::string(begin, end));
}

const TIniFile::Section* TIniFile::FindSection(const std::string& section) const {
  auto found = sectionIndex_.find(LookupName(section));
  return found == sectionIndex_.end() ? nullptr : &sections_[found->second];
}

const std::string* TIniFile::FindValue(const std::string& section, const std::string& key) const {
  const Section* s = FindSection(section);
  if (!s) return nullptr;
  auto found = s->keys.find(LookupName(key));
  if (found == s->keys.end() || !found->second.present) return nullptr;
  return &found->second.text;
}

bool TIniFile::SectionExists(const std::string& section) const {
  return FindSection(section) != nullptr;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  return FindValue(section, key) != nullptr;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
  const std::string* value = FindValue(section, key);
  return value ? *value : defaultValue;
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key,
                              int32_t defaultValue) const {
  const std::string* text = FindValue(section, key);
  int32_t value = defaultValue;
  if (text && ParseInteger(*text, value)) return value;
  return defaultValue;
}

uint8_t TIniFile::ReadByte(const std::string& section, const std::string& key,
                           uint8_t defaultValue) const {
  return static_cast<uint8_t>(static_cast<uint32_t>(ReadInteger(section, key, defaultValue)) & 0xFF);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key,
                        bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

std::vector<std::string> TIniFile::ReadSectionKeys(const std::string& section) const {
  const Section* s = FindSection(section);
  return s ? s->keyOrder : std::vector<std::string>();
}

bool TIniFile::ParseInteger(const std::string& text, int32_t& value) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;  // a quoted value may keep leading spaces
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < n && text[i] == '$') {
    base = 16;
    ++i;
  } else if (n - i >= 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i == n) return false;  // no digits
  // Decimal: the signed 32-bit range. Hexadecimal: any 32-bit pattern.
  const uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  uint64_t magnitude = 0;
  for (; i < n; ++i) {
    int digit = DigitValue(text[i], base);
    if (digit < 0) return false;
    magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    if (magnitude > limit) return false;
  }
  uint32_t bits = static_cast<uint32_t>(magnitude);
  if (negative) bits = 0u - bits;
  value = static_cast<int32_t>(bits);
  return true;
}
