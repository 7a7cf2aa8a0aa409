// Language texts: the counts, the key rule, the scan and its one-entry look-ahead, and the
// failures that are swallowed. The library is a list of strings in memory.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "setup/ui/LanguageTexts.h"

namespace {

// String ids 1, 2, 3 ... hold the given texts; ids without text are missing.
class FakeLibrary : public TTextSource {
 public:
  FakeLibrary(std::string languages, std::string entryCount, std::vector<std::string> entries) {
    strings_[1] = std::move(languages);
    strings_[2] = std::move(entryCount);
    for (size_t k = 0; k < entries.size(); ++k) strings_[static_cast<uint32_t>(k + 3)] = entries[k];
  }
  // A library whose counts match its entries.
  static FakeLibrary Of(int languages, std::vector<std::string> entries) {
    const std::string n = std::to_string(entries.size());
    return FakeLibrary(std::to_string(languages), n, std::move(entries));
  }
  void Remove(uint32_t id) { strings_.erase(id); }
  bool ReadString(uint32_t id, std::string& text) override {
    auto it = strings_.find(id);
    text = it == strings_.end() ? std::string() : it->second;
    return it != strings_.end();
  }

 private:
  std::map<uint32_t, std::string> strings_;
};

TEST(LanguageTexts, CountsAreReadUntilTheFirstThatIsNoNumber) {
  struct Case {
    const char* languages;
    const char* entries;
    int32_t languageCount, entryCount;
  } cases[] = {
      {"2", "5", 2, 5},   {"3", "x", 3, 0},     {"x", "5", 0, 0},  {"", "5", 0, 0},
      {"2", "", 2, 0},    {" 2", "07", 2, 7},   {"2a", "5", 0, 0}, {"-1", "3", -1, 3},
      {"99999999999", "1", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.languages) + "/" + c.entries);
    FakeLibrary library(c.languages, c.entries, {});
    TLanguageTexts texts;
    texts.Attach(&library);
    EXPECT_EQ(texts.LanguageCount(), c.languageCount);
    EXPECT_EQ(texts.EntryCount(), c.entryCount);
  }
}

TEST(LanguageTexts, WithoutALibraryEveryTextIsEmpty) {
  TLanguageTexts texts;
  EXPECT_EQ(texts.GetText(900, 1), "");
  EXPECT_EQ(texts.IconName(), "");
  EXPECT_EQ(texts.LanguageCount(), 0);
  texts.SetLanguage(2);
  EXPECT_EQ(texts.CurrentLanguage(), 1);

  FakeLibrary library = FakeLibrary::Of(1, {"1;900;1;Setup"});
  texts.Attach(&library);
  EXPECT_EQ(texts.GetText(900, 1), "Setup");
  texts.Detach();
  EXPECT_EQ(texts.GetText(900, 1), "");
}

TEST(LanguageTexts, TheKeyMatchesWholeNumbersOfTheCurrentLanguage) {
  FakeLibrary library = FakeLibrary::Of(3, {
      "1;900;10;Ten",   "1;900;1;One", "2;900;1;Jedna", "1;90;1;Ninety",
      "3;900;1;",       "3;900;1;Eins",  // an empty text does not stop the scan
      "1;0;2;ENGLISH",  "1;20;1",        // no ';' after the number: no match
  });
  TLanguageTexts texts;
  texts.Attach(&library);
  // In this order: each request starts where the one before left the look-ahead.
  struct Case {
    int32_t language, section, number;
    const char* text;
  } cases[] = {
      {3, 900, 1, "Eins"},    // a scan passes the empty text of entry 5
      {1, 900, 1, "One"},     // "1;900;10;" is no match for "1;900;1;"
      {1, 900, 10, "Ten"},    {2, 900, 1, "Jedna"},
      {1, 90, 1, "Ninety"},   // served by the look-ahead (entry 4)
      {3, 900, 1, ""},        // the look-ahead (entry 5) serves its empty text as it is
      {1, 0, 2, "ENGLISH"},   {1, 20, 1, ""}, {2, 900, 10, ""},
      {4, 900, 1, "One"},     // no fourth language: the first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.language) + ";" + std::to_string(c.section) + ";" +
                 std::to_string(c.number));
    texts.SetLanguage(c.language);
    EXPECT_EQ(texts.GetText(c.section, c.number), c.text);
  }
}

TEST(LanguageTexts, SetLanguageKeepsToTheLibrarysLanguages) {
  FakeLibrary library = FakeLibrary::Of(3, {});
  TLanguageTexts texts;
  texts.Attach(&library);
  struct Case {
    int32_t asked, current;
  } cases[] = {{2, 2}, {3, 3}, {4, 1}, {0, 1}, {-5, 1}, {1, 1}, {256, 1}};
  for (const Case& c : cases) {
    texts.SetLanguage(c.asked);
    EXPECT_EQ(texts.CurrentLanguage(), c.current) << c.asked;
  }
}

TEST(LanguageTexts, RequestsInTheLibrarysOrderAreServedByTheLookAhead) {
  std::vector<std::string> entries;
  for (int n = 1; n <= 9; ++n) entries.push_back("1;900;" + std::to_string(n) + ";T" + std::to_string(n));
  FakeLibrary library = FakeLibrary::Of(1, entries);
  TLanguageTexts texts;
  texts.Attach(&library);

  EXPECT_EQ(texts.GetText(900, 1), "T1");
  EXPECT_EQ(texts.EntriesRead(), 1u);
  for (int n = 2; n <= 9; ++n) {
    const uint64_t before = texts.EntriesRead();
    EXPECT_EQ(texts.GetText(900, n), "T" + std::to_string(n));
    EXPECT_EQ(texts.EntriesRead() - before, 1u) << n;  // only the look-ahead entry
  }
  // After the last entry there is no look-ahead: a request scans from the first entry.
  const uint64_t before = texts.EntriesRead();
  EXPECT_EQ(texts.GetText(900, 3), "T3");
  EXPECT_EQ(texts.EntriesRead() - before, 3u);
  // A request out of order reads the look-ahead, then scans.
  const uint64_t again = texts.EntriesRead();
  EXPECT_EQ(texts.GetText(900, 2), "T2");
  EXPECT_EQ(texts.EntriesRead() - again, 1u + 2u);
}

TEST(LanguageTexts, AMissedLookupScansToTheEndAndLeavesNoLookAhead) {
  FakeLibrary library = FakeLibrary::Of(1, {"1;20;1;A", "1;20;2;B", "1;20;3;C"});
  TLanguageTexts texts;
  texts.Attach(&library);
  EXPECT_EQ(texts.GetText(20, 1), "A");
  EXPECT_EQ(texts.GetText(20, 9), "");  // look-ahead (1), then all three
  EXPECT_EQ(texts.EntriesRead(), 1u + 1u + 3u);
  EXPECT_EQ(texts.GetText(20, 2), "B");  // no look-ahead: a scan
  EXPECT_EQ(texts.EntriesRead(), 5u + 2u);
  EXPECT_EQ(texts.GetText(20, 3), "C");  // look-ahead again
  EXPECT_EQ(texts.EntriesRead(), 7u + 1u);
}

TEST(LanguageTexts, EntriesAreCutAt255CharactersAndMissingOnesAreEmpty) {
  const std::string key = "1;30;1;";
  const std::string longText(300, 'x');
  FakeLibrary library = FakeLibrary::Of(1, {key + longText, "1;30;2;Second", "1;30;3;Third"});
  library.Remove(4);  // entry 2 is missing from the library
  TLanguageTexts texts;
  texts.Attach(&library);
  EXPECT_EQ(texts.GetText(30, 1), std::string(255 - key.size(), 'x'));
  EXPECT_EQ(texts.GetText(30, 2), "");
  EXPECT_EQ(texts.GetText(30, 3), "Third");
}

}  // namespace
