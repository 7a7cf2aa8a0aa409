// parvane check: see ProjectCheck.h. The script is parsed once with setup's INI reader (which
// keeps every line with its number); the schema it is held against comes from a traced run of
// setup's loader over an empty script, so a key the loader learns is known here at once.
#include "tools/parvane/ProjectCheck.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "setup/script/IniFile.h"
#include "setup/script/LoadReport.h"
#include "setup/script/Macros.h"
#include "setup/script/RegistryRoot.h"
#include "setup/script/Setup.h"
#include "setup/script/Text1250.h"
#include "tools/parvane/FileIo.h"
#include "tools/parvane/LangTable.h"
#include "tools/parvane/Manifest.h"
#include "tools/parvane/PakWriter.h"
#include "tools/parvane/SfxBuild.h"

namespace parvane {
namespace fs = std::filesystem;
namespace {

// Maps the loader's value kind to the word the schema keeps in ScriptKey::kind; Value tests for
// "text", "byte" and "switch", so kBool must become "switch". The return after the switch covers
// any value outside the listed cases.
const char* KindName(TIniKind kind) {
  switch (kind) {
    case TIniKind::kText: return "text";
    case TIniKind::kInteger: return "integer";
    case TIniKind::kByte: return "byte";
    case TIniKind::kBool: return "switch";
  }
  return "text";
}

// Every case-insensitive comparison here goes through the INI reader's own lookup form, so names
// match exactly as setup's reader matches them.
std::string Upper(const std::string& name) { return TIniFile::LookupName(name); }

// Edit distance of two names without regard to case, for "did you mean".
size_t Distance(const std::string& a, const std::string& b) {
  // Levenshtein distance kept in a single row, over both names upper-cased first; e.g. "Titel"
  // against "Title" is 2 (E/L and L/E each cost one substitution, since a swap of neighbours is
  // not a single step here).
  const std::string x = Upper(a), y = Upper(b);
  std::vector<size_t> row(y.size() + 1);
  for (size_t j = 0; j <= y.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= x.size(); ++i) {
    // diagonal holds the previous row's value at column j-1 before it is overwritten; row[0]
    // becomes i, the cost of deleting the first i characters.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= y.size(); ++j) {
      // The old row[j] is saved because it becomes the diagonal for column j+1.
      const size_t up = row[j];
      // Cheapest of deletion, insertion, and substitution (free when the characters match).
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[y.size()];
}

// The nearest of candidates, when it is near enough to be a slip of the hand.
std::string Nearest(const std::string& name, const std::vector<std::string>& candidates) {
  std::string best;
  // A candidate is taken only at a distance of at most max(2, size/3): for "Titel" (5 characters)
  // up to 2, so "Title" is offered; for a 12-character name up to 4. Only a strictly smaller
  // distance replaces best, so on a tie the earlier candidate stays. When nothing is near enough,
  // best stays empty.
  size_t best_distance = std::max<size_t>(2, name.size() / 3) + 1;
  for (const std::string& c : candidates) {
    const size_t d = Distance(name, c);
    if (d < best_distance) {
      best = c;
      best_distance = d;
    }
  }
  return best;
}

// An empty nearest gives an empty suffix, so callers can append the result unconditionally. open
// and close wrap the suggestion, e.g. "[" and "]" give "; did you mean [Parvane]?".
std::string DidYouMean(const std::string& nearest, const std::string& open = "", const std::string& close = "") {
  return nearest.empty() ? "" : "; did you mean " + open + nearest + close + "?";
}

bool IsFileAt(const std::string& path) {
  // The error_code overload makes a missing or unreadable path give false instead of throwing.
  std::error_code ec;
  return fs::is_regular_file(FsPath(path), ec);
}

std::string Join(const std::string& folder, const std::string& name) {
  return PathText(FsPath(folder) / FsPath(name));
}

// One section of the schema.
struct SectionSchema {
  // keys are read by their own name; fields are read as prefix, item number, field name. prefix
  // and count_key are overwritten by each list field Schema adds, so they hold the last such
  // field's values.
  std::string name;
  std::vector<ScriptKey> keys;    // plain keys
  std::vector<ScriptKey> fields;  // list fields
  std::string prefix, count_key;
  // Linear, case-insensitive scan. The pointer points into keys and stays valid only while this
  // schema is not changed.
  const ScriptKey* Key(const std::string& name) const {
    for (const ScriptKey& k : keys)
      if (Upper(k.key) == Upper(name)) return &k;
    return nullptr;
  }
  const ScriptKey* Field(const std::string& name) const {
    for (const ScriptKey& k : fields)
      if (Upper(k.key) == Upper(name)) return &k;
    return nullptr;
  }
};

// Groups ScriptKeys by section, in the order the sections first appear, comparing names
// case-insensitively; each section keeps the spelling of its first key.
std::vector<SectionSchema> Schema() {
  std::vector<SectionSchema> schema;
  for (const ScriptKey& k : ScriptKeys()) {
    auto s = std::find_if(schema.begin(), schema.end(),
                          [&](const SectionSchema& x) { return Upper(x.name) == Upper(k.section); });
    if (s == schema.end()) {
      schema.push_back({k.section, {}, {}, "", ""});
      // Points s at the section just appended, so the key below goes into it.
      s = schema.end() - 1;
    }
    if (k.item_prefix.empty()) {
      s->keys.push_back(k);
    } else {
      s->fields.push_back(k);
      s->prefix = k.item_prefix;
      s->count_key = k.count_key;
    }
  }
  return schema;
}

// An item key split: prefix, item number (decimal from 1, no leading zero), field.
struct ItemKey {
  bool is_item = false;
  int64_t n = 0;
  std::string field;
};

// With prefix "Item": "Item12Type" gives n 12 and field "Type"; "Item", "ItemType" and "Item0Type"
// are not items. The prefix is compared case-insensitively. The field is whatever follows the
// digits and may be empty.
ItemKey SplitItemKey(const std::string& key, const std::string& prefix) {
  ItemKey k;
  if (prefix.empty() || key.size() <= prefix.size() || Upper(key.substr(0, prefix.size())) != Upper(prefix))
    return k;
  size_t i = prefix.size();
  // The first digit must be 1 to 9; that is how a leading zero is refused.
  if (key[i] < '1' || key[i] > '9') return k;
  // Digits are taken only while n is below 100000000, so n stops at nine digits (at most
  // 999999999) and any further digits fall into field, where no field name matches them.
  for (; i < key.size() && key[i] >= '0' && key[i] <= '9' && k.n < 100000000; ++i) k.n = k.n * 10 + (key[i] - '0');
  k.is_item = true;
  k.field = key.substr(i);
  return k;
}

// Semantic ranges setup gives meaning to (beyond the kind of the value).
struct ValueRange {
  // The empty string means the rule holds for this key in any section; Value skips the section
  // test for it.
  const char* section;  // "" any section with these fields
  const char* key;      // plain key or list field
  std::vector<int32_t> allowed;
  const char* meaning;
  // true: a value outside allowed is an error; false: only a warning.
  bool error;
};
// Value consults these only after the value has parsed as a number and passed the byte and switch
// checks. The ValueDataType entry applies in every section.
const ValueRange kRanges[] = {
    {"Parvane", "ScreenType", {1, 2}, "1 a sizeable frame, 2 no border", false},
    {"Parvane", "GroundType", {1, 2, 4, 8}, "1 the first colour, 2 and 4 gradients, 8 the picture GroundImage", true},
    {"Parvane", "ViewType", {1, 2, 4}, "1 tiled, 2 centred, 4 stretched", true},
    {"Sections", "Type", {0, 4, 8, 16, 32}, "0 ordinary, 4 uninstaller, 8 database engine, 16 macro-expanded texts, 32 user scripts", true},
    {"", "ValueDataType", {0, 1, 2, 3, 4, 5, 6}, "0 the key only, 1 text, 2 integer, 3 number, 4 switch, 5 date, 6 time", true},
    {"Last Running", "CmdShow", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "a window show code, 1 a normal window", false},
};

// Where a value of the script was written.
struct Written {
  // The script line the value comes from. key keeps the case it was written in and is used in
  // messages and by SplitItemKey.
  int line = 0;
  std::string raw;  // as written after '='
  std::string key;  // as written
};

class Check {
 public:
  // Options are held by reference, so they must outlive Run; CheckProject keeps them alive for the
  // whole call.
  explicit Check(const CheckOptions& o) : o_(o) {}
  CheckResult Run();

 private:
  // Diagnostics are appended in the order they are found; Run sorts them at the end.
  void Add(const std::string& file, int line, bool error, const std::string& text) {
    result_.diagnostics.push_back({file, line, error, text});
  }
  void Error(int line, const std::string& text) { Add(script_, line, true, text); }
  void Warn(int line, const std::string& text) { Add(script_, line, false, text); }
  void FromStatus(const ToolStatus& st, const std::string& file);

  void Sections();
  void Value(const SectionSchema& s, const ScriptKey& k, const Written& w, const std::string& shown);
  void Macros(const Written& w);
  void Quotes(const Written& w);
  void Lists();
  void MainSection();
  void Dialogs();
  void Manifest();
  void Language();
  void Startup();
  int VersionLine() const;
  // A path inside the project as the project's files write it, others as they are.
  std::string Relative(const std::string& path) const {
    // A path outside the project (its relative form starts with "..") or one that cannot be made
    // relative is shown unchanged; a file in the project's bin folder is shown as bin followed by
    // its name.
    const fs::path rel = FsPath(path).lexically_relative(FsPath(o_.project));
    return rel.empty() || PathText(rel).compare(0, 2, "..") == 0 ? path : PathText(rel);
  }

  const Written* Find(const std::string& section, const std::string& key) const {
    // values_ is keyed by upper-cased section and then upper-cased key, and holds only the first
    // occurrence, which is the one setup reads.
    auto s = values_.find(Upper(section));
    if (s == values_.end()) return nullptr;
    auto k = s->second.find(Upper(key));
    return k == s->second.end() ? nullptr : &k->second;
  }
  std::string Text(const std::string& section, const std::string& key) const {
    const Written* w = Find(section, key);
    // The value as setup's reader takes it from raw. A key that is missing gives "", so callers
    // cannot tell a missing key from an empty one.
    return w ? TIniFile::ValueOf(w->raw) : "";
  }
  int SectionLine(const std::string& section) const {
    auto s = section_lines_.find(Upper(section));
    return s == section_lines_.end() ? 1 : s->second;
  }

  const CheckOptions& o_;
  CheckResult result_;
  // Run sets all three before any check runs.
  std::string script_, manifest_path_, texts_;
  std::vector<SectionSchema> schema_;
  TIniFile ini_;
  // The first section of each name: its line, and the line answering for each key.
  std::map<std::string, int> section_lines_;
  // Filled only by Sections, and only for known sections. A line with no '=' is kept here with an
  // empty raw, so Find reports it as present while Text gives "".
  std::map<std::string, std::map<std::string, Written>> values_;
  parvane::Manifest manifest_;
  // Gates every check that needs values_: Dialogs, the half of Manifest that compares against
  // [Sections], and Startup.
  bool script_read_ = false;  // the script was read and decoded
  // true only when the manifest loaded and every source file it names exists; the BDE page check
  // in Dialogs and Startup rely on it.
  bool manifest_ok_ = false;
  int languages_ = 0;
};

void Check::FromStatus(const ToolStatus& st, const std::string& file) {
  // Messages of the manifest and table readers start "FILE:LINE: ".
  const std::string& m = st.message;
  if (m.compare(0, file.size() + 1, file + ":") == 0) {
    size_t i = file.size() + 1, j = i;
    while (j < m.size() && m[j] >= '0' && m[j] <= '9') ++j;
    if (j > i && m.compare(j, 2, ": ") == 0) {
      Add(file, std::atoi(m.substr(i, j - i).c_str()), true, m.substr(j + 2));
      return;
    }
    // The comparison's bool adds 1 to the start, dropping exactly one blank when there is one.
    Add(file, 0, true, m.substr(file.size() + 1 + (m.compare(file.size() + 1, 1, " ") == 0)));
    return;
  }
  Add(file, 0, true, m);
}

// Walks the parsed sections in file order. Only the first section of each known name is checked,
// and inside it only the first line of each key, matching what setup reads. Lines of unknown and
// repeated sections are skipped, so MainSection, Lists and the rest see only what setup sees.
void Check::Sections() {
  std::set<std::string> seen;
  for (const TIniFile::TSection& section : ini_.Sections()) {
    // Lines before any header get one warning, at the first line that is not a comment.
    if (!section.headed) {
      for (const TIniFile::TLine& line : section.lines)
        if (line.kind != TIniFile::TLineKind::kComment) {
          Warn(line.number, "\"" + Cp1250ToUtf8(line.name) + "\" stands before the first section and is never read");
          break;
        }
      continue;
    }
    const std::string name = Cp1250ToUtf8(section.name);
    // The upper-cased name in the script's own encoding is the key of section_lines_ and values_;
    // name, in UTF-8, is only for messages.
    const std::string upper = Upper(section.name);
    auto schema = std::find_if(schema_.begin(), schema_.end(),
                               [&](const SectionSchema& s) { return Upper(s.name) == upper; });
    if (schema == schema_.end()) {
      std::vector<std::string> names;
      for (const SectionSchema& s : schema_) names.push_back(s.name);
      Error(section.number, "unknown section [" + name + "]; setup reads no key of it" +
                                DidYouMean(Nearest(section.name, names), "[", "]"));
      continue;
    }
    // The first occurrence was recorded in section_lines_ when it was inserted here, so that map
    // gives its line for the warning.
    if (!seen.insert(upper).second) {
      Warn(section.number, "[" + name + "] again: setup reads only the first one (line " +
                               std::to_string(section_lines_[upper]) + "), so nothing of this one counts");
      continue;
    }
    section_lines_[upper] = section.number;
    std::map<std::string, Written>& values = values_[upper];
    for (const TIniFile::TLine& line : section.lines) {
      if (line.kind == TIniFile::TLineKind::kComment) continue;
      const std::string key = Cp1250ToUtf8(line.name);
      auto first = values.find(Upper(line.name));
      if (first != values.end()) {
        Warn(line.number, key + " again in [" + name + "]: the first one (line " +
                              std::to_string(first->second.line) + ") is the one setup reads");
        continue;
      }
      // A line without '=' is recorded before any schema lookup, so even an unknown name gets only
      // this warning and never reaches Quotes or Value.
      if (line.kind == TIniFile::TLineKind::kNoValue) {
        Warn(line.number, "\"" + key + "\" has no '=': setup reads it as missing");
        values[Upper(line.name)] = {line.number, "", line.name};
        continue;
      }
      const Written w{line.number, line.raw, line.name};
      const ScriptKey* known = schema->Key(line.name);
      // A name can be a plain key, or prefix, item number and field name; e.g. in a section with
      // prefix "Item", "Item2Type" is the list field Type.
      const ItemKey item = SplitItemKey(line.name, schema->prefix);
      const ScriptKey* field = item.is_item ? schema->Field(item.field) : nullptr;
      if (!known && !field) {
        std::vector<std::string> names;
        for (const ScriptKey& k : schema->keys) names.push_back(k.key);
        // Suggestions for list fields use the key's own item number, or 1 when it has none, so
        // "Item2Tpye" is offered "Item2Type".
        const std::string number = item.is_item ? std::to_string(item.n) : "1";
        for (const ScriptKey& f : schema->fields) names.push_back(schema->prefix + number + f.key);
        Error(line.number, "unknown key " + key + " in [" + name + "]; setup never reads it" +
                               DidYouMean(Nearest(line.name, names)));
        continue;
      }
      values[Upper(line.name)] = w;
      // Quotes runs on every value; Value then checks what the value means.
      Quotes(w);
      Value(*schema, known ? *known : *field, w, key);
    }
  }
}

// Text values are checked for length and macros; numeric values for parsing, then the byte range,
// then 0 or 1 for switches, then kRanges. Each of the first three failures returns, so a value
// gets at most one message from them.
void Check::Value(const SectionSchema& s, const ScriptKey& k, const Written& w, const std::string& shown) {
  const std::string value = TIniFile::ValueOf(w.raw);
  const std::string text = Cp1250ToUtf8(value);
  if (k.kind == "text") {
    // The same test for enclosing quotes as Quotes uses; the two quote characters do not count
    // against kIniValueMax.
    const bool quoted = w.raw.size() >= 2 && (w.raw[0] == '"' || w.raw[0] == '\'') && w.raw.back() == w.raw[0];
    if (w.raw.size() - (quoted ? 2 : 0) > kIniValueMax)
      Warn(w.line, shown + " is longer than " + std::to_string(kIniValueMax) +
                       " characters; setup reads only the first " + std::to_string(kIniValueMax));
    Macros(w);
    return;
  }
  int32_t number = 0;
  // Only for the message: the loader's default as text, or "0" when it gave none. List fields are
  // not told a number, only "its default".
  const std::string fallback = k.default_text.empty() ? "0" : k.default_text;
  if (!TIniFile::ParseInteger(value, number)) {
    Error(w.line, shown + "=" + text + " is not a number; setup takes " +
                      (k.item_prefix.empty() ? "the default " + fallback : "its default") +
                      (k.kind == "switch" ? " (a switch is 0 or 1)" : ""));
    return;
  }
  if (k.kind == "byte" && (number < 0 || number > 255)) {
    Error(w.line, shown + "=" + text + " is out of range 0 to 255; setup keeps the low 8 bits (" +
                      std::to_string(static_cast<uint32_t>(number) & 0xFF) + ")");
    return;
  }
  if (k.kind == "switch" && number != 0 && number != 1) {
    Warn(w.line, shown + "=" + text + ": a switch is 0 or 1; setup takes any other number as 1");
    return;
  }
  for (const ValueRange& r : kRanges) {
    // A rule applies when its section is empty or matches this one and its key matches; r.error
    // picks error or warning. Several matching rules would each add a message.
    if ((*r.section && Upper(r.section) != Upper(s.name)) || Upper(r.key) != Upper(k.key)) continue;
    if (std::find(r.allowed.begin(), r.allowed.end(), number) != r.allowed.end()) continue;
    Add(script_, w.line, r.error, shown + "=" + text + " is none of the values setup knows (" + r.meaning + ")");
  }
}

// Checks every <...> in a text value against setup's macro names, comparing the whole bracketed
// text with setup's case-insensitive code page 1250 comparison.
void Check::Macros(const Written& w) {
  const std::string value = TIniFile::ValueOf(w.raw);
  std::vector<std::string> names;
  for (int m = 0; m < kMacroCount; ++m) names.push_back(MacroName(static_cast<TMacro>(m)));
  // The next search starts just past this '<', not past its '>': in "<<Title>" the first candidate
  // "<<Title>" is skipped (its inner "<Title" is not alphanumeric) and then "<Title>" is checked.
  for (size_t open = value.find('<'); open != std::string::npos; open = value.find('<', open + 1)) {
    const size_t close = value.find('>', open + 1);
    // With no '>' after this '<', no later '<' can be closed either, so the scan stops.
    if (close == std::string::npos) break;
    const std::string macro = value.substr(open, close - open + 1);
    const std::string inner = macro.substr(1, macro.size() - 2);
    // Only a run of letters and digits is taken as a macro; text such as "a < b > c" or "<%1>" is
    // left alone.
    if (inner.empty() || inner.find('%') != std::string::npos ||
        !std::all_of(inner.begin(), inner.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
      continue;
    if (std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameText1250(n, macro); }))
      continue;
    Error(w.line, "unknown macro " + Cp1250ToUtf8(macro) + " in " + Cp1250ToUtf8(w.key) +
                      "; setup leaves it as it is" + DidYouMean(Nearest(macro, names)));
  }
}

void Check::Quotes(const Written& w) {
  const std::string& raw = w.raw;
  // Acts only on a value enclosed in matching quotes, with the same test Value uses for the
  // length.
  if (raw.size() < 2 || (raw[0] != '"' && raw[0] != '\'') || raw.back() != raw[0]) return;
  const char q = raw[0];
  const std::string inner = raw.substr(1, raw.size() - 2);
  // Warns only when the quote character appears inside as well. An inner text that itself starts
  // and ends with it is already quoted twice. E.g. 'it's' warns that setup reads it's and suggests
  // ''it's''. inner is not empty here, because find found q in it.
  if (inner.find(q) == std::string::npos || (inner.front() == q && inner.back() == q)) return;
  Warn(w.line, Cp1250ToUtf8(w.key) + ": setup takes the enclosing quotes away and reads " +
                   Cp1250ToUtf8(inner) + "; to keep them, quote the whole value once more: " +
                   Cp1250ToUtf8(w.key) + "=" + q + Cp1250ToUtf8(raw) + q);
}

// For each list section written in the script: reads the count, finds the lines of item numbers,
// then reports items with no count, items beyond the count, and numbers up to the count that have
// no keys. A count that is missing or not a number stays 0.
void Check::Lists() {
  for (const SectionSchema& s : schema_) {
    if (s.prefix.empty()) continue;
    auto values = values_.find(Upper(s.name));
    if (values == values_.end()) continue;
    const Written* count_at = Find(s.name, s.count_key);
    int32_t count = 0;
    if (count_at) TIniFile::ParseInteger(TIniFile::ValueOf(count_at->raw), count);
    // values_ is ordered by upper-cased key, not by line, so the smallest line for each item
    // number is kept explicitly.
    std::map<int64_t, int> items;  // item number -> its first line
    for (const auto& [upper, w] : values->second) {
      const ItemKey item = SplitItemKey(w.key, s.prefix);
      if (!item.is_item || !s.Field(item.field)) continue;
      if (!items.count(item.n) || items[item.n] > w.line) items[item.n] = w.line;
    }
    if (!count_at && !items.empty()) {
      // items is ordered by item number, so the earliest line has to be searched for.
      int first = items.begin()->second;
      for (const auto& item : items) first = std::min(first, item.second);
      Error(first, "[" + s.name + "] has items but no count " + s.count_key + "=: setup reads none of them");
      items.clear();
    }
    for (const auto& [n, line] : items)
      if (n > count)
        Error(line, s.prefix + std::to_string(n) + " is beyond " + s.count_key + "=" + std::to_string(count) +
                        " in [" + s.name + "]; setup never reads item " + std::to_string(n));
    // count_at is not null here: without it count stays 0 and the loop does not run. Numbers above
    // kMaxListItems are not reported. s.fields is not empty, because a prefix is set only when a
    // field is added.
    for (int32_t n = 1; n <= count && n <= kMaxListItems; ++n)
      if (!items.count(n))
        Error(count_at->line, s.count_key + "=" + std::to_string(count) + " but item " + std::to_string(n) +
                                  " has no keys (" + s.prefix + std::to_string(n) + s.fields.front().key +
                                  "= ...); setup makes an empty entry of it");
    // Registry entries: a key setup can write.
    const ScriptKey* key_field = s.Field("Key");
    // Only the list whose prefix is exactly "Reg" (a case-sensitive comparison) and which has a
    // Key field.
    if (s.prefix == "Reg" && key_field) {
      for (int32_t n = 1; n <= count && n <= kMaxListItems; ++n) {
        const std::string name = "Reg" + std::to_string(n) + "Key";
        const Written* w = Find(s.name, name);
        if (!w) continue;
        const std::string key = TIniFile::ValueOf(w->raw);
        // A valid path whose root is CurrentUser, although the text does not begin with
        // HKEY_CURRENT_USER (17 characters), was put there as a fallback by the parser, hence the
        // warning.
        const TRegKeyPath path = ParseRegKey(key);
        if (!path.Valid)
          Error(w->line, name + "=" + Cp1250ToUtf8(key) +
                             " does not begin with a root (HKEY_LOCAL_MACHINE\\..., HKEY_CURRENT_USER\\..., "
                             "HKEY_CLASSES_ROOT\\...); setup skips the entry");
        else if (path.Root == TRegRoot::CurrentUser && Upper(key).compare(0, 17, "HKEY_CURRENT_USER") != 0)
          Warn(w->line, name + "=" + Cp1250ToUtf8(key) + " names no root setup knows; setup writes it under "
                                                        "HKEY_CURRENT_USER");
      }
    }
  }
}

// Checks the title and product names, the background settings, and that each file named beside
// setup has a plain name and exists in the project folder.
void Check::MainSection() {
  if (!values_.count(Upper("Parvane"))) {
    Error(1, "no [Parvane] section: the product has no title (\"Application title not defined\"), no "
             "name, company or version, and installs into <ProgramFilesDir>\\Application title not defined");
    return;
  }
  const int at = SectionLine("Parvane");
  if (!Find("Parvane", "Title"))
    Error(at, "[Parvane] has no Title: setup shows \"Application title not defined\" as the product's title");
  for (const char* key : {"AppName", "Company", "Version"})
    if (!Find("Parvane", key))
      Warn(at, std::string("[Parvane] has no ") + key + ": <" + key + "> stands for \"" + key +
                   (std::string(key) == "AppName" ? " name" : "") + " not defined\"");
  // The background.
  int32_t ground = 1;
  TIniFile::ParseInteger(Text("Parvane", "GroundType"), ground);
  const Written* ground_at = Find("Parvane", "GroundType");
  // Only the low 8 bits are compared, so e.g. 264 (0x108) counts as 8.
  if ((ground & 0xFF) == 8 && Text("Parvane", "GroundImage").empty())
    Error(ground_at ? ground_at->line : at, "GroundType=8 paints the picture GroundImage, but GroundImage is empty");
  if ((ground & 0xFF) != 8 && !Text("Parvane", "GroundImage").empty())
    Warn(Find("Parvane", "GroundImage")->line, "GroundImage is painted only with GroundType=8");
  // The files beside setup.
  for (const char* key : {"InformationTxt", "SoftwareLicenseTxt", "WelcomeImage", "GroundImage"}) {
    const Written* w = Find("Parvane", key);
    const std::string name = Text("Parvane", key);
    if (!w || name.empty()) continue;
    if (!IsPlainBesideName(name)) {
      Error(w->line, std::string(key) + "=" + Cp1250ToUtf8(name) +
                         ": the files beside setup are given by plain ASCII names (no folder, no blank)");
      continue;
    }
    if (!IsFileAt(Join(o_.project, name)))
      Error(w->line, std::string(key) + "=" + name + ": the file is missing; it is taken from the project folder (" +
                         Join(o_.project, name) + ")");
  }
}

// Checks which wizard pages are on against the values those pages need. The BDE page is checked
// only when the manifest loaded, so Run calls this after Manifest.
void Check::Dialogs() {
  if (!values_.count(Upper("Dialogs"))) {
    Error(1, "no [Dialogs] section: the wizard shows only the destination, backup and start pages "
             "(no welcome, licence, setup type, program group or completion page)");
    return;
  }
  const int at = SectionLine("Dialogs");
  for (const SectionSchema& s : schema_) {
    if (Upper(s.name) != Upper("Dialogs")) continue;
    for (const ScriptKey& k : s.keys)
      if (!Find("Dialogs", k.key))
        Warn(at, "[Dialogs] has no " + k.key + ": that page is off (write " + k.key + "=0 to say so)");
  }
  // A page is on only when its value parses to a number other than 0; a missing or non-numeric
  // value is off.
  const auto on = [&](const char* key) {
    int32_t v = 0;
    return TIniFile::ParseInteger(Text("Dialogs", key), v) && v != 0;
  };
  // Falls back to the [Dialogs] header line when the key is missing.
  const auto line_of = [&](const char* key) {
    const Written* w = Find("Dialogs", key);
    return w ? w->line : at;
  };
  for (const char* key : {"Choose_Destination_Location", "Start_Copying_Files"})
    if (Find("Dialogs", key) && !on(key))
      Warn(line_of(key), std::string(key) + "=0: setup shows this page all the same");
  const struct {
    const char* page;
    const char* file;
  } pages[] = {{"Welcome_Image", "WelcomeImage"},
               {"Software_License_Agreement", "SoftwareLicenseTxt"},
               {"Readme_Information", "InformationTxt"}};
  for (const auto& p : pages)
    if (on(p.page) && Text("Parvane", p.file).empty())
      Warn(line_of(p.page), std::string(p.page) + "=1, but [Parvane] names no " + p.file + ": the page is not shown");
  // restart starts at 1, so a missing Restart is taken as on.
  int32_t restart = 1;
  TIniFile::ParseInteger(Text("Parvane", "Restart"), restart);
  if (!on("Setup_Complete") && restart != 0)
    Warn(line_of("Setup_Complete"), "Restart=1 only preselects the restart on the completion page, and "
                                    "Setup_Complete is off: Windows is not restarted");
  if (on("Select_Program_Folder")) {
    int32_t items = 0;
    TIniFile::ParseInteger(Text("Program Manager", "Items"), items);
    if (items <= 0)
      Warn(line_of("Select_Program_Folder"), "Select_Program_Folder=1, but [Program Manager] has no items: "
                                             "the page is not shown");
  }
  if (manifest_ok_) {
    const bool engine = std::any_of(manifest_.sections.begin(), manifest_.sections.end(),
                                    [](const ManifestSection& s) { return s.type == kSectionDatabase; });
    // Warns only when the key is written and its on or off state disagrees with whether the
    // manifest has a database-engine section (type 8).
    if (Find("Dialogs", "Choose_BDE_Destination_Location") && on("Choose_BDE_Destination_Location") != engine)
      Warn(line_of("Choose_BDE_Destination_Location"),
           std::string("Choose_BDE_Destination_Location is decided by the package: the page is ") +
               (engine ? "shown (the manifest has a section of type 8)" : "not shown (no section of type 8)"));
  }
}

// Loads the manifest, checks that each section has files and that each source file exists, then
// holds the sections against [Sections] in the script. A missing manifest or a load error ends the
// check early.
void Check::Manifest() {
  if (!IsFileAt(manifest_path_)) {
    Add(manifest_path_, 0, true, "the package manifest is missing");
    return;
  }
  ToolStatus st = LoadManifest(manifest_path_, manifest_);
  if (!st.ok) {
    FromStatus(st, manifest_path_);
    return;
  }
  manifest_ok_ = true;
  int32_t registers = 0;
  const bool uninstaller_added = TIniFile::ParseInteger(Text("Parvane", kRegisterUninstallerKey), registers) &&
                                 registers != 0;
  for (const ManifestSection& s : manifest_.sections) {
    // The build fills the first uninstaller section when it registers the uninstaller.
    if (s.files.empty() && !(uninstaller_added && s.type == kSectionUninstall))
      Add(manifest_path_, s.line, false, "this section has no files");
    for (const ManifestFile& f : s.files)
      if (!IsFileAt(f.source)) {
        Add(manifest_path_, f.line, true, Relative(f.source) + ": the file is missing");
        // One missing source is enough to keep manifest_ok_ false, which turns off Startup and the
        // BDE page check.
        manifest_ok_ = false;
      }
  }
  if (!script_read_) return;  // no script to hold it against
  if (!values_.count(Upper("Sections"))) {
    Error(1, "no [Sections] section: setup knows no file section, and refuses a package of " +
                 std::to_string(manifest_.sections.size()) + " (\"Files not compatible\")");
    return;
  }
  const Written* items = Find("Sections", "Items");
  int32_t count = 0;
  if (items) TIniFile::ParseInteger(TIniFile::ValueOf(items->raw), count);
  // The count is compared only when Items is written; without it count stays 0, and the loop below
  // compares nothing.
  if (!items)
    Error(SectionLine("Sections"), "[Sections] has no Items: setup counts no section and refuses the package (\"Files "
                                   "not compatible\")");
  else if (count != static_cast<int32_t>(manifest_.sections.size()))
    Error(items->line, "Items=" + std::to_string(count) + ", but " + manifest_path_ + " has " +
                           std::to_string(manifest_.sections.size()) +
                           " sections: setup refuses the set (\"Files not compatible\")");
  // The package's values win over the script's.
  for (size_t i = 0; i < manifest_.sections.size() && static_cast<int32_t>(i) < count; ++i) {
    const ManifestSection& m = manifest_.sections[i];
    const std::string item = "Item" + std::to_string(i + 1);
    const struct {
      const char* field;
      int value;
    } fields[] = {{"Type", m.type}, {"FilesCount", static_cast<int>(m.files.size())},
                  {"InstMust", m.inst_must}, {"InstInit", m.inst_init}};
    // Type and FilesCount must match exactly; InstMust and InstInit need only agree on zero or
    // non-zero, e.g. InstMust=2 against the package's 1 is accepted, but 0 against 1 warns. A
    // value that does not parse is not compared.
    for (const auto& f : fields) {
      const Written* w = Find("Sections", item + f.field);
      int32_t v = 0;
      if (w && TIniFile::ParseInteger(TIniFile::ValueOf(w->raw), v) && v != f.value &&
          !(std::string(f.field) != "Type" && std::string(f.field) != "FilesCount" && (v != 0) == (f.value != 0)))
        Warn(w->line, item + f.field + "=" + std::to_string(v) + ", but the package says " + std::to_string(f.value) +
                          " (" + manifest_path_ + ":" + std::to_string(m.line) + "), and the package's value counts");
    }
  }
  // The uninstaller's registration needs its section.
  int32_t reg = 0;
  const Written* w = Find("Parvane", kRegisterUninstallerKey);
  // Registering the uninstaller with no type 4 section in the manifest is an error, because
  // unsetup.exe has no section to be installed from.
  if (w && TIniFile::ParseInteger(TIniFile::ValueOf(w->raw), reg) && reg != 0 &&
      std::none_of(manifest_.sections.begin(), manifest_.sections.end(),
                   [](const ManifestSection& s) { return s.type == kSectionUninstall; }))
    Error(w->line, std::string(kRegisterUninstallerKey) + "=1 needs an uninstaller section (type=4) in " +
                       manifest_path_ + " to install unsetup.exe with");
}

// Loads the language table, records how many languages it has, and checks LangInit against that
// count; a table that is missing or fails to load ends the check.
void Check::Language() {
  if (!IsFileAt(texts_)) {
    Add(texts_, 0, true, "the language table is missing; give the folder of texts.txt and its icons with --language "
                         "DIR (the product's own texts and icons: --language tools/language)");
    return;
  }
  LangTable table;
  ToolStatus st = LoadLangTable(texts_, table);
  if (!st.ok) {
    FromStatus(st, texts_);
    return;
  }
  languages_ = table.languageCount;
  const Written* w = Find("Parvane", "LangInit");
  int32_t first = 1;
  // Only a LangInit that parses is checked; with 3 languages, LangInit=4 reports "1 to 3".
  if (w && TIniFile::ParseInteger(TIniFile::ValueOf(w->raw), first) && (first < 1 || first > languages_))
    Error(w->line, "LangInit=" + std::to_string(first) + ", but the language table has " + std::to_string(languages_) +
                       (languages_ == 1 ? " language" : " languages") + " (1 to " + std::to_string(languages_) + ")");
}

// The manifest's "version" line (the header's fields come from it), or 0.
int Check::VersionLine() const {
  // Lines are split on '\n' and counted from 1. The first line whose first word, after blanks and
  // tabs, is "version" followed by a blank is returned. An unreadable file or no such line gives
  // 0, which FormatDiagnostic prints without a line number.
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(manifest_path_, &bytes).ok()) return 0;
  int line = 1;
  for (size_t i = 0; i < bytes.size(); ++line) {
    size_t end = i;
    while (end < bytes.size() && bytes[end] != '\n') ++end;
    const std::string text(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.begin() + static_cast<std::ptrdiff_t>(end));
    const size_t word = text.find_first_not_of(" \t");
    if (word != std::string::npos && text.compare(word, 8, "version ") == 0) return line;
    i = end + 1;
  }
  return 0;
}

// setup's start-up check on the script and a package made from the manifest, in a temporary
// folder of the system's that is removed afterwards.
void Check::Startup() {
  std::error_code ec;
  std::random_device random;
  char name[40];
  // Eight hex digits from the random device; the name is 26 characters and fits the buffer.
  std::snprintf(name, sizeof name, "parvane-check-%08x.tmp", static_cast<unsigned>(random()));
  const fs::path folder = fs::temp_directory_path(ec) / name;
  // create_directory gives false when the folder already exists, so a name clash skips the check,
  // as does having no temporary folder.
  if (ec || !fs::create_directory(folder, ec)) return;
  const std::string script = PathText(folder / "SETUP.ISS"), package = PathText(folder / "SETUP.PAK");
  // The script is written in its decoded code page 1250 form, the bytes setup itself reads.
  std::vector<uint8_t> bytes(result_.script.cp1250.begin(), result_.script.cp1250.end());
  PakStats stats;
  ToolStatus st = WritePackage(manifest_, package, &stats);
  if (!st.ok) {
    FromStatus(st, manifest_path_);
  } else if (WriteFileAtomic(script, bytes).ok()) {
    TSetup setup;
    try {
      setup.LoadSetup(SystemAnsiPath(script), SystemAnsiPath(package));
      const uint8_t flags = setup.Params.LoadFlags;
      std::string text = Cp1250ToUtf8(LoadFlagsMessage(flags, "SETUP.ISS", "SETUP.PAK")), said;
      // The setup message is split on '\r' and the non-empty pieces are joined with " / "; e.g.
      // "A\rB" becomes "A / B".
      for (size_t i = 0; i < text.size();) {
        const size_t end = std::min(text.find('\r', i), text.size());
        if (end > i) said += (said.empty() ? "" : " / ") + text.substr(i, end - i);
        i = end + 1;
      }
      // A set that is not compatible is laid on the script's Items line, or on the [Sections]
      // header without one; any other flag is laid on the manifest's version line.
      if (flags & kLoadNotCompatible) {
        const Written* items = Find("Sections", "Items");
        Error(items ? items->line : SectionLine("Sections"), "setup refuses the set: " + said);
      } else if (flags != 0) {
        Add(manifest_path_, VersionLine(), true, "setup refuses the package: " + said);
      }
    } catch (const std::exception& e) {
      Add(manifest_path_, 0, true, "setup cannot read the package: " + Cp1250ToUtf8(e.what()));
    }
  }
  // Removal is always attempted; its errors are ignored through ec.
  fs::remove_all(folder, ec);
}

// The order matters: Sections fills values_ before MainSection and Lists read it; Manifest sets
// manifest_ok_ before Dialogs uses it; Startup runs only when the script and manifest were read
// and no error was reported so far.
CheckResult Check::Run() {
  script_ = Join(o_.project, "setup.iss");
  manifest_path_ = Join(o_.project, "setup.manifest");
  texts_ = Join(o_.language_dir.empty() ? Join(o_.project, "language") : o_.language_dir, "texts.txt");
  std::error_code ec;
  if (!fs::is_directory(FsPath(o_.project), ec)) {
    Add(o_.project, 0, true, "the project folder does not exist");
    return result_;
  }
  schema_ = Schema();
  std::vector<uint8_t> bytes;
  if (!IsFileAt(script_)) {
    Add(script_, 0, true, "the installation script is missing");
  } else if (!ReadWholeFile(script_, &bytes).ok()) {
    Add(script_, 0, true, "cannot read the installation script");
  } else {
    ToolStatus st = DecodeScript(std::string(bytes.begin(), bytes.end()), script_, &result_.script);
    if (!st.ok) {
      // "NAME:LINE:COLUMN: text": the line is the diagnostic's, the column stays in the text.
      const std::string rest = st.message.substr(script_.size() + 1);
      const size_t colon = rest.find(':');
      Add(script_, std::atoi(rest.substr(0, colon).c_str()), true,
          "column " + rest.substr(colon + 1, rest.find(':', colon + 1) - colon - 1) + ": " +
              rest.substr(rest.find(": ") + 2));
    } else {
      ini_.Parse(result_.script.cp1250);
      script_read_ = true;
      Sections();
      MainSection();
      Lists();
    }
  }
  Manifest();
  if (script_read_) Dialogs();
  Language();
  if (o_.startup_check && manifest_ok_ && script_read_ && !result_.HasErrors()) Startup();
  std::stable_sort(result_.diagnostics.begin(), result_.diagnostics.end(), [&](const Diagnostic& a, const Diagnostic& b) {
    const auto rank = [&](const std::string& f) { return f == script_ ? 0 : f == manifest_path_ ? 1 : 2; };
    return rank(a.file) != rank(b.file) ? rank(a.file) < rank(b.file) : a.line < b.line;
  });
  return result_;
}

}  // namespace

// Keys are kept in the order the loader first reads them. Duplicates are dropped, with section and
// key compared case-insensitively and the item prefix compared exactly.
std::vector<ScriptKey> ScriptKeys() {
  std::vector<TIniRead> reads;
  TIniFile empty;
  empty.SetTrace(&reads);
  // The loader's own run over an empty script names every key it reads. It sets macro values
  // as a run of setup would; the tool uses them for nothing.
  TSetup setup;
  setup.ReadScript(empty);
  std::vector<ScriptKey> keys;
  for (const TIniRead& r : reads) {
    if (std::any_of(keys.begin(), keys.end(), [&](const ScriptKey& k) {
          return Upper(k.section) == Upper(r.section) && Upper(k.key) == Upper(r.key) && k.item_prefix == r.itemPrefix;
        }))
      continue;
    keys.push_back({r.section, r.key, KindName(r.kind), r.defaultText, r.itemPrefix, r.countKey, false});
  }
  // The keys only parvane build reads, behind the main section's own.
  auto main_end = std::find_if(keys.rbegin(), keys.rend(), [](const ScriptKey& k) {
                    return Upper(k.section) == Upper("Parvane");
                  }).base();
  // These two are set apart from the loader's keys by their last field, true.
  keys.insert(main_end, {{"Parvane", kRegisterUninstallerKey, "switch", "0", "", "", true},
                         {"Parvane", kUninstallKeyKey, "text", "the title", "", "", true}});
  return keys;
}

bool CheckResult::HasErrors() const {
  // true when at least one diagnostic is an error; warnings alone give false.
  return std::any_of(diagnostics.begin(), diagnostics.end(), [](const Diagnostic& d) { return d.error; });
}

std::string FormatDiagnostic(const Diagnostic& d) {
  // E.g. "setup.iss:12: error: text"; a line of 0 leaves out ":LINE".
  return d.file + (d.line > 0 ? ":" + std::to_string(d.line) : "") + (d.error ? ": error: " : ": warning: ") + d.text;
}

// The options live for the whole call, as the Check holding them by reference requires.
CheckResult CheckProject(const CheckOptions& options) { return Check(options).Run(); }

}  // namespace parvane
