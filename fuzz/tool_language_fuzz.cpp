// A language library over arbitrary bytes: the resource tree of the PE image, its string
// table and icon groups (the tool's reader, which reads what setup reads), and then setup's
// own lookups over those strings, served as the system's string loading serves them to
// setup (into 256 bytes, so at most 255 characters). Checks:
// - a library that does not read gives a message, never a crash or an endless loop;
// - the counts are the decimal values of strings 1 and 2 (the second only after the first);
// - a text setup finds is the rest of an entry that begins with its key, within the counted
//   entries; a key that no counted entry begins with gives empty text; when exactly one
//   entry begins with the key, the look-ahead and a scan agree on its text;
// - the current language stays within 1 and the number of languages.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "setup/ui/LanguageTexts.h"
#include "tools/parvane/LangLibrary.h"
#include "tools/parvane/LangTable.h"

namespace {

constexpr size_t kLoadStringChars = 255;  // setup's buffer of 256 bytes
// Beyond the strings present, a large count only makes every scan longer (each missing
// entry reads as empty): the lookups are exercised up to this many entries.
constexpr int32_t kMostEntriesScanned = 4096;

class TStrings : public TTextSource {
 public:
  explicit TStrings(const parvane::LangLibraryContents& c) : c_(c) {}
  bool ReadString(uint32_t id, std::string& text) override {
    text.clear();
    const std::string* s = nullptr;
    if (id == 1) s = &c_.languageCount;
    else if (id == 2) s = &c_.entryCount;
    else if (id >= 3 && id - 3 < c_.entries.size()) s = &c_.entries[id - 3];
    if (s == nullptr || s->empty()) return false;
    text = s->substr(0, kLoadStringChars);
    return true;
  }

 private:
  const parvane::LangLibraryContents& c_;
};

std::string Key(int32_t language, int32_t section, int32_t number) {
  return std::to_string(language) + ";" + std::to_string(section) + ";" + std::to_string(number) + ";";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> image(data, data + size);
  parvane::LangLibraryContents contents;
  const parvane::ToolStatus st = parvane::ReadLangLibrary(image, &contents);
  if (!st.ok) {
    if (st.message.empty()) std::abort();
    return 0;
  }
  for (const parvane::LangLibraryIcon& icon : contents.icons) (void)icon.name.size();

  TStrings strings(contents);
  TLanguageTexts texts;
  texts.Attach(&strings);
  int32_t languages = 0, entries = 0;
  const bool languagesRead = ParseCount(contents.languageCount.substr(0, kLoadStringChars), languages);
  if (texts.LanguageCount() != (languagesRead ? languages : 0)) std::abort();
  if (!languagesRead || !ParseCount(contents.entryCount.substr(0, kLoadStringChars), entries)) entries = 0;
  if (texts.EntryCount() != entries) std::abort();
  if (entries > kMostEntriesScanned) return 0;

  // The entries setup can see, as it reads them.
  std::vector<std::string> seen;
  for (int32_t k = 1; k <= entries; ++k) {
    std::string text;
    strings.ReadString(static_cast<uint32_t>(k) + 2, text);
    seen.push_back(text);
  }

  // The keys asked for: those the entries carry, and the ones setup's windows use.
  std::vector<std::pair<int32_t, int32_t>> asked = {{0, 2}, {900, 1}, {900, 2}, {200, 42}, {130, 7}};
  for (const std::string& s : seen) {
    parvane::LangEntry e;
    if (asked.size() < 64 && parvane::ParseLangEntryString(s, &e)) asked.emplace_back(e.section, e.number);
  }

  for (int32_t language : {0, 1, 2, languages, languages + 1}) {
    texts.SetLanguage(language);
    const int32_t current = texts.CurrentLanguage();
    if (current < 1 || (current > 1 && current > texts.LanguageCount())) std::abort();
    for (int pass = 0; pass < 2; ++pass) {  // the second pass meets the look-ahead
      for (const auto& q : asked) {
        const std::string key = Key(current, q.first, q.second);
        const std::string text = texts.GetText(q.first, q.second);
        int matching = 0;
        bool found = text.empty();
        std::string only;
        for (const std::string& s : seen) {
          if (s.compare(0, key.size(), key) != 0) continue;
          ++matching;
          only = s.substr(key.size());
          if (only == text) found = true;
        }
        if (!found) std::abort();
        if (matching == 1 && text != only) std::abort();
      }
    }
  }
  (void)texts.IconName();
  return 0;
}
