// parvane lang: the text table reader keeps good tables as written, refuses every kind of
// bad line naming its line, converts to Windows-1250 exactly, and the shipped table holds
// every text setup and the uninstaller ask for, in both languages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "tools/parvane/IconFile.h"
#include "tools/parvane/LangTable.h"
#include "tools/parvane/SfxBuild.h"

using namespace parvane;

// Table texts are UTF-8: u8 literals stay UTF-8 whatever the execution character set.
#define U8(s) std::string(reinterpret_cast<const char*>(u8##s))

namespace {

TEST(LangTable, KeepsEntriesInFileOrderWithTheirLines) {
  const std::string text = "\xEF\xBB\xBF# comment\r\n"
                           "\r\n"
                           "1\t900\t2\t< &Back\r\n"
                           "  \t \n"
                           "2\t900\t2\t" + U8("< &Zpět") + "\n"
                           "1\t0\t2\tENGLISH\n"
                           "1\t20\t1\t\n"  // an empty text is allowed: setup skips it
                           "1\t20\t10\ta # is text here\n";
  LangTable table;
  ToolStatus st = ParseLangTable(text, "t.txt", table);
  ASSERT_TRUE(st.ok) << st.message;
  // Language 1 has four entries and language 2 only one, yet the count is 2, because it is the
  // number of languages and not of entries.
  EXPECT_EQ(table.languageCount, 2);
  // Expected entries in file order. The Czech text is held as Windows-1250 bytes, so the two UTF-8
  // bytes of "ě" become the single byte 0xEC.
  const struct {
    int language, section, number, line;
    std::string text;
  } want[] = {
      {1, 900, 2, 3, "< &Back"},  {2, 900, 2, 5, "< &Zp\xECt"}, {1, 0, 2, 6, "ENGLISH"},
      {1, 20, 1, 7, ""},          {1, 20, 10, 8, "a # is text here"},
  };
  ASSERT_EQ(table.entries.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    const LangEntry& e = table.entries[i];
    EXPECT_EQ(e.language, want[i].language);
    EXPECT_EQ(e.section, want[i].section);
    EXPECT_EQ(e.number, want[i].number);
    EXPECT_EQ(e.line, want[i].line);
    EXPECT_EQ(e.text, want[i].text);
  }
  // The icon name of a language is its text for section 0 number 2. Language 2 has no such entry,
  // so the result is empty rather than a failure.
  EXPECT_EQ(table.IconName(1), "ENGLISH");
  EXPECT_EQ(table.IconName(2), "");
  EXPECT_EQ(LangEntryString(table.entries[1]), "2;900;2;< &Zp\xECt");
}

TEST(LangTable, EntryOfExactlyTheLimitIsKeptOneMoreIsRefused) {
  // "1;900;1;" is 8 characters; a Czech letter is two UTF-8 bytes but one character.
  std::string fits, over;
  for (int i = 0; i < 247; ++i) fits += U8("ř");
  over = fits + "x";
  LangTable table;
  ToolStatus st = ParseLangTable("1\t900\t1\t" + fits + "\n", "t", table);
  ASSERT_TRUE(st.ok) << st.message;
  EXPECT_EQ(LangEntryString(table.entries[0]).size(), 255u);
  st = ParseLangTable("1\t900\t1\t" + over + "\n", "t", table);
  EXPECT_FALSE(st.ok);
  EXPECT_EQ(st.message, "t:1: the entry is 256 characters long with its key; at most 255 are read");
}

TEST(LangTable, RefusesBadLinesNamingTheLine) {
  const std::string ok = "1\t900\t1\tSetup\n";
  const struct {
    const char* what;
    std::string text;
    std::string message;  // the whole message
  } cases[] = {
      {"too few fields", ok + "1\t900\tSetup\n", "t:2: expected language<TAB>section<TAB>number<TAB>text"},
      {"no tabs", "1 900 1 Setup\n", "t:1: expected language<TAB>section<TAB>number<TAB>text"},
      {"language 0", ok + "0\t900\t2\tx\n",
       "t:2: bad key: the language must be a number from 1 to 255 without leading zeros, not '0'"},
      {"language 256", "256\t900\t2\tx\n",
       "t:1: bad key: the language must be a number from 1 to 255 without leading zeros, not '256'"},
      {"leading zero", ok + "01\t900\t2\tx\n",
       "t:2: bad key: the language must be a number from 1 to 255 without leading zeros, not '01'"},
      {"section not a number", ok + "1\tx\t2\tx\n",
       "t:2: bad key: the section must be a number from 0 to 65535 without leading zeros, not 'x'"},
      {"section with a space", ok + "1\t900\t2\tx\n1\t 20\t2\tx\n",
       "t:3: bad key: the section must be a number from 0 to 65535 without leading zeros, not ' 20'"},
      {"negative number", "1\t900\t-1\tx\n",
       "t:1: bad key: the number must be a number from 0 to 65535 without leading zeros, not '-1'"},
      {"number too large", "1\t900\t65536\tx\n",
       "t:1: bad key: the number must be a number from 0 to 65535 without leading zeros, not '65536'"},
      {"key given twice", ok + "\n1\t900\t1\tAgain\n",
       "t:3: bad key: language 1 section 900 number 1 is already given on line 1"},
      {"character outside Windows-1250", ok + "1\t900\t2\t" + U8("Año") + "\n",
       "t:2: the character '" + U8("ñ") + "' (U+00F1) is not in Windows-1250"},
      {"character beyond the basic plane", "1\t900\t2\tok " + U8("\U0001F600") + "\n",
       "t:1: the character '" + U8("\U0001F600") + "' (U+1F600) is not in Windows-1250"},
      {"not UTF-8", "1\t900\t2\tab\xE8x\n", "t:1: the text is not valid UTF-8 (byte 3 of the text)"},
      {"overlong UTF-8", "1\t900\t2\t\xC0\xAF\n", "t:1: the text is not valid UTF-8 (byte 1 of the text)"},
      {"UTF-8 surrogate", "1\t900\t2\t\xED\xA0\x80\n", "t:1: the text is not valid UTF-8 (byte 1 of the text)"},
      {"cut UTF-8", "1\t900\t2\tx\xC5", "t:1: the text is not valid UTF-8 (byte 2 of the text)"},
      {"control character", "1\t900\t2\ta\x01z\n", "t:1: the text holds a control character (U+0001)"},
      {"tab inside the text", "1\t900\t2\ta\tb\n", "t:1: the text holds a control character (U+0009)"},
      {"icon by number", "1\t0\t2\t#12\n",
       "t:1: an icon name may not begin with '#' (that names an icon by number)"},
      {"gap in languages", ok + "3\t900\t1\tx\n4\t900\t1\tx\n",
       "t:2: language 3 is given, language 2 is not: languages are numbered 1, 2, ... without gaps"},
      {"no language 1", "# only 2\n2\t900\t1\tx\n",
       "t:2: language 2 is given, language 1 is not: languages are numbered 1, 2, ... without gaps"},
      {"no text at all", "# nothing\n\n", "t: the table holds no text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh table for every case, so no entry from an earlier case can cause or hide a fault.
    LangTable table;
    ToolStatus st = ParseLangTable(c.text, "t", table);
    EXPECT_FALSE(st.ok);
    EXPECT_EQ(st.message, c.message);
  }
}

// ParseLangEntryString splits only at the first three semicolons, so "a;b;c" stays whole as the
// text. A missing text field, a leading zero or a key that is not a number is refused. Every
// string that is accepted is rebuilt exactly by LangEntryString.
TEST(LangTable, EntryStringsParseBack) {
  const struct {
    std::string text;
    bool ok;
    int language, section, number;
    std::string rest;
  } cases[] = {
      {"1;900;2;< &Back", true, 1, 900, 2, "< &Back"},
      {"2;0;2;", true, 2, 0, 2, ""},
      {"1;20;1;a;b;c", true, 1, 20, 1, "a;b;c"},
      {"1;20;1", false, 0, 0, 0, ""},
      {"1;020;1;x", false, 0, 0, 0, ""},
      {"x;20;1;x", false, 0, 0, 0, ""},
      {"", false, 0, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    LangEntry e;
    ASSERT_EQ(ParseLangEntryString(c.text, &e), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(e.language, c.language);
    EXPECT_EQ(e.section, c.section);
    EXPECT_EQ(e.number, c.number);
    EXPECT_EQ(e.text, c.rest);
    EXPECT_EQ(LangEntryString(e), c.text);
  }
}

// Fixed pairs are checked both ways. Bytes with no character must give code point 0, and code
// points with no byte must give -1. The last loop checks that ByteOf1250 inverts CodePointOf1250
// on every byte that has a character.
TEST(LangTable, Windows1250MapsBothWays) {
  const struct {
    uint8_t byte;
    uint32_t codePoint;
  } known[] = {{'A', 'A'}, {0x80, 0x20AC}, {0x8A, 0x0160}, {0x9A, 0x0161}, {0xEC, 0x011B},
               {0xF8, 0x0159}, {0xF9, 0x016F}, {0xA0, 0x00A0}, {0xFF, 0x02D9}};
  for (const auto& k : known) {
    EXPECT_EQ(CodePointOf1250(k.byte), k.codePoint) << int(k.byte);
    EXPECT_EQ(ByteOf1250(k.codePoint), k.byte) << k.codePoint;
  }
  for (uint8_t undefined : {0x81, 0x83, 0x88, 0x90, 0x98}) EXPECT_EQ(CodePointOf1250(undefined), 0u);
  for (uint32_t missing : {0xF1u, 0xF8u, 0x20ACu + 1, 0x1F600u}) EXPECT_EQ(ByteOf1250(missing), -1);
  // The loop starts at 1 because 0 is the result for an undefined byte, so byte 0 could not be
  // told apart from an undefined one.
  for (int b = 1; b < 256; ++b)
    if (CodePointOf1250(static_cast<uint8_t>(b)) != 0) {
      EXPECT_EQ(ByteOf1250(CodePointOf1250(static_cast<uint8_t>(b))), b);
    }
}

// What setup and the uninstaller ask for: section, first number, last number.
const struct {
  // Ranges are inclusive: {200, 1, 42} asks for numbers 1 through 42 of section 200.
  int section, first, last;
} kAskedFor[] = {
    {0, 2, 2},     {20, 1, 5},   {30, 1, 2},   {40, 1, 1},   {70, 1, 5},
    {80, 1, 4},    {90, 1, 7},   {100, 1, 6},  {110, 1, 3},  {115, 1, 5},
    {120, 1, 6},   {130, 1, 7},  {140, 1, 5},  {200, 1, 42}, {900, 1, 9},
};

// Data files are looked up under the folder named by PARVANE_SOURCE, or under the current folder
// when that variable is unset.
std::string SourcePath(const std::string& relative) {
  const char* root = std::getenv("PARVANE_SOURCE");
  return std::string(root ? root : ".") + "/" + relative;
}

// Each language must hold every asked-for key and no other, with no empty text, in rising order. A
// text added to the table but missing from kAskedFor fails here, and so does the reverse.
TEST(ShippedTexts, EveryLanguageHoldsExactlyTheTextsThatAreAskedFor) {
  LangTable table;
  ToolStatus st = LoadLangTable(SourcePath("tools/language/texts.txt"), table);
  ASSERT_TRUE(st.ok) << st.message;
  EXPECT_EQ(table.languageCount, 2);
  std::set<std::tuple<int, int>> asked;
  for (const auto& a : kAskedFor)
    for (int n = a.first; n <= a.last; ++n) asked.emplace(a.section, n);
  for (int language = 1; language <= table.languageCount; ++language) {
    SCOPED_TRACE(language);
    std::set<std::tuple<int, int>> present;
    int lastSection = -1;
    for (const LangEntry& e : table.entries) {
      if (e.language != language) continue;
      EXPECT_FALSE(e.text.empty()) << "line " << e.line;
      EXPECT_TRUE(asked.count({e.section, e.number})) << "nobody asks for line " << e.line;
      // In the order setup asks: sections rise, numbers rise within a section.
      EXPECT_GE(e.section, lastSection) << "line " << e.line;
      if (!present.empty() && e.section == lastSection) {
        // The last element of the set is the largest key seen so far. Sections never fall, so when
        // the section is unchanged that element is the previous number of this section, and
        // numbers must strictly rise.
        EXPECT_GT(e.number, std::get<1>(*present.rbegin())) << "line " << e.line;
      }
      lastSection = e.section;
      present.emplace(e.section, e.number);
    }
    // After the scan, every asked-for key must be present for this language.
    for (const auto& key : asked)
      EXPECT_TRUE(present.count(key)) << "missing " << std::get<0>(key) << " " << std::get<1>(key);
  }
  EXPECT_EQ(table.IconName(1), "ENGLISH");
  EXPECT_EQ(table.IconName(2), "CZECH");
}

// Each shipped icon may hold only square 32-bit images, and the set of their sizes must be exactly
// 16 and 32.
TEST(ShippedTexts, IconsHoldSmallAndLargeImages) {
  for (const char* name : {"english", "czech"}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> file;
    ASSERT_TRUE(parvane::ReadWholeFile(SourcePath(std::string("tools/language/") + name + ".ico"), &file).ok());
    std::vector<IconImage> images;
    ToolStatus st = ParseIconFile(file, &images);
    ASSERT_TRUE(st.ok) << st.message;
    std::set<uint32_t> sizes;
    for (const IconImage& i : images) {
      EXPECT_EQ(i.width, i.height);
      EXPECT_EQ(i.bitCount, 32);
      sizes.insert(i.width);
    }
    EXPECT_EQ(sizes, (std::set<uint32_t>{16, 32}));
  }
}

}  // namespace
