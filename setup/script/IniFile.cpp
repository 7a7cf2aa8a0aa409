// The INI reader. Parsing keeps every line of substance in file order and indexes the
// sections by name. The first line of every key name is indexed per section when that
// section is first searched, so a lookup is two hash probes on upper-cased names, and a
// long section that nobody searches (the file list of an uninstall log that the log's
// writer takes over) costs no index; the value is unquoted and cut when it is handed out.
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
  Parse(nullptr, 0);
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
  keyIndex_.clear();
  keyIndexed_.clear();
  size_t pos = 0;
  int number = 0;
  while (pos < size) {
    ++number;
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
    if (begin == end) continue;

    if (*begin == '[') {
      const char* close = end;
      while (close > begin && close[-1] != ']') --close;
      if (close != begin) {
        const char* nameBegin = begin + 1;
        const char* nameEnd = close - 1;
        TrimRange(nameBegin, nameEnd);
        sections_.push_back(TSection{std::string(nameBegin, nameEnd), true, {}, number});
        keyIndex_.emplace_back();
        keyIndexed_.push_back(false);
        // Only the first section of a name is ever searched.
        sectionIndex_.emplace(UpperCase1250(sections_.back().name), sections_.size() - 1);
        continue;
      }
      // No closing bracket: not a section line, read as a key line below.
    }
    if (sections_.empty()) {
      // Lines before the first section belong to no section: kept, never searched.
      sections_.push_back(TSection{std::string(), false, {}});
      keyIndex_.emplace_back();
      keyIndexed_.push_back(false);
    }
    TSection& current = sections_.back();

    if (*begin == ';') {
      current.lines.push_back(TLine{TLineKind::kComment, std::string(begin, end), std::string(), number});
      continue;
    }
    const char* eq = static_cast<const char*>(std::memchr(begin, '=', static_cast<size_t>(end - begin)));
    const char* nameBegin = begin;
    const char* nameEnd = eq ? eq : end;
    TrimRange(nameBegin, nameEnd);
    TLine line{TLineKind::kNoValue, std::string(nameBegin, nameEnd), std::string(), number};
    if (eq) {
      const char* valueBegin = eq + 1;
      const char* valueEnd = end;
      TrimRange(valueBegin, valueEnd);
      line.kind = TLineKind::kValue;
      line.raw.assign(valueBegin, valueEnd);
    }
    current.lines.push_back(std::move(line));
  }
}

std::string TIniFile::LookupName(const std::string& name) {
  const char* begin = name.data();
  const char* end = begin + name.size();
  TrimRange(begin, end);
  return UpperCase1250(std::string(begin, end));
}

std::string TIniFile::ValueOf(const std::string& written) {
  const char* begin = written.data();
  const char* end = begin + written.size();
  TrimRange(begin, end);
  return FinalValue(begin, end);
}

const TIniFile::TSection* TIniFile::FindSection(const std::string& section) const {
  auto found = sectionIndex_.find(LookupName(section));
  return found == sectionIndex_.end() ? nullptr : &sections_[found->second];
}

const std::unordered_map<std::string, size_t>& TIniFile::KeyIndex(const TSection& s) const {
  const size_t n = static_cast<size_t>(&s - sections_.data());
  auto& index = keyIndex_[n];
  if (!keyIndexed_[n]) {
    // The first line of a name answers for it; a line without '=' counts too, so it
    // hides a later line of the same name.
    for (size_t i = 0; i < s.lines.size(); ++i) {
      if (s.lines[i].kind != TLineKind::kComment) index.emplace(UpperCase1250(s.lines[i].name), i);
    }
    keyIndexed_[n] = true;
  }
  return index;
}

std::vector<TIniFile::TSection> TIniFile::TakeSections() {
  std::vector<TSection> taken = std::move(sections_);
  Parse(nullptr, 0);
  return taken;
}

const TIniFile::TLine* TIniFile::FindLine(const std::string& section, const std::string& key) const {
  const TSection* s = FindSection(section);
  if (!s) return nullptr;
  const auto& index = KeyIndex(*s);
  auto found = index.find(LookupName(key));
  return found == index.end() ? nullptr : &s->lines[found->second];
}

bool TIniFile::SectionExists(const std::string& section) const {
  return FindSection(section) != nullptr;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  const TLine* line = FindLine(section, key);
  return line && line->kind == TLineKind::kValue;
}

void TIniFile::Note(const std::string& section, const std::string& key, TIniKind kind,
                    const std::string& defaultText) const {
  if (trace_) trace_->push_back(TIniRead{section, key, kind, defaultText, "", ""});
}

void TIniFile::NoteListField(const std::string& section, const char* prefix, const char* countKey,
                             const char* field, TIniKind kind) const {
  if (trace_) trace_->push_back(TIniRead{section, field, kind, "", prefix, countKey});
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
  Note(section, key, TIniKind::kText, defaultValue);
  const TLine* line = FindLine(section, key);
  if (!line || line->kind != TLineKind::kValue) return defaultValue;
  return ValueOf(line->raw);
}

int32_t TIniFile::Integer(const std::string& section, const std::string& key,
                          int32_t defaultValue) const {
  const TLine* line = FindLine(section, key);
  int32_t value = defaultValue;
  if (line && line->kind == TLineKind::kValue && ParseInteger(ValueOf(line->raw), value))
    return value;
  return defaultValue;
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key,
                              int32_t defaultValue) const {
  Note(section, key, TIniKind::kInteger, std::to_string(defaultValue));
  return Integer(section, key, defaultValue);
}

uint8_t TIniFile::ReadByte(const std::string& section, const std::string& key,
                           uint8_t defaultValue) const {
  Note(section, key, TIniKind::kByte, std::to_string(defaultValue));
  return static_cast<uint8_t>(static_cast<uint32_t>(Integer(section, key, defaultValue)) & 0xFF);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key,
                        bool defaultValue) const {
  Note(section, key, TIniKind::kBool, defaultValue ? "1" : "0");
  return Integer(section, key, defaultValue ? 1 : 0) != 0;
}

std::vector<std::string> TIniFile::ReadSectionNames() const {
  std::vector<std::string> names;
  for (size_t i = 0; i < sections_.size(); ++i) {
    const TSection& s = sections_[i];
    if (s.headed && sectionIndex_.at(UpperCase1250(s.name)) == i) names.push_back(s.name);
  }
  return names;
}

std::vector<std::string> TIniFile::ReadSectionKeys(const std::string& section) const {
  std::vector<std::string> keys;
  const TSection* s = FindSection(section);
  if (!s) return keys;
  const auto& index = KeyIndex(*s);
  for (size_t i = 0; i < s->lines.size(); ++i) {
    const TLine& line = s->lines[i];
    if (line.kind != TLineKind::kComment && index.at(UpperCase1250(line.name)) == i)
      keys.push_back(line.name);
  }
  return keys;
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
