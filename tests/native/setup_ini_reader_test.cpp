// The INI reader's rules: sections and keys, case, blanks and quotes, the 1023-character
// cut, integers, Booleans and bytes with their defaults, comments, line ends, duplicates,
// the lines kept for writers, and a missing file.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "setup/script/IniFile.h"
#include "setup_script_fixture.h"

namespace {

// Parses a script held in memory, so the reader's rules are checked without touching the disk.
TIniFile Ini(const std::string& text) {
  TIniFile ini;
  ini.Parse(text);
  return ini;
}

// What ReadString("S", key, "<default>") gives for a script.
struct StringCase {
  // Labels the row in failure messages. "<default>" is passed as the fallback so a missing key
  // stays distinguishable from a key set to an empty value.
  const char* what;
  std::string script;
  std::string key;
  std::string expected;
};

TEST(IniReader, Strings) {
  // 1500 characters, beyond the 1023-character limit. The quoted row shows the quotes are removed
  // before the cut, so 1023 of the 'v's survive rather than a quote and 1022.
  const std::string big(1500, 'v');
  // Names match in any case with surrounding blanks trimmed. The first section of a name decides,
  // and inside it the first line with the key, even when that line has no '=' and so yields the
  // default. One matching pair of quotes is stripped after trimming. A ';' starts a comment only
  // at the start of a line, and a line ends at CR, LF, CR LF or code 0.
  const StringCase cases[] = {
      {"plain", "[S]\nKey=value\n", "Key", "value"},
      {"key name in other case", "[S]\nKey=value\n", "kEY", "value"},
      {"section name in other case", "[s]\nKey=value\n", "Key", "value"},
      {"blanks around the name and the value", "[S]\n  Key \t=  a value \t \n", "Key", "a value"},
      {"missing key", "[S]\nOther=1\n", "Key", "<default>"},
      {"missing section", "[T]\nKey=1\n", "Key", "<default>"},
      {"empty value is not the default", "[S]\nKey=\n", "Key", ""},
      {"blank value is empty", "[S]\nKey=   \n", "Key", ""},
      {"double quotes dropped", "[S]\nKey=\" padded \"\n", "Key", " padded "},
      {"single quotes dropped", "[S]\nKey='x'\n", "Key", "x"},
      {"quotes outside the blanks", "[S]\nKey=  \"x\"  \n", "Key", "x"},
      {"unmatched quotes kept", "[S]\nKey=\"x'\n", "Key", "\"x'"},
      {"a lone quote kept", "[S]\nKey=\"\n", "Key", "\""},
      {"an empty quoted value", "[S]\nKey=\"\"\n", "Key", ""},
      {"quote only at the start kept", "[S]\nKey=\"x\n", "Key", "\"x"},
      {"inner quotes kept", "[S]\nKey=a \"b\" c\n", "Key", "a \"b\" c"},
      {"the value may hold '='", "[S]\nKey=a=b\n", "Key", "a=b"},
      {"a ';' inside a value is not a comment", "[S]\nKey=a ; b\n", "Key", "a ; b"},
      {"cut to 1023 characters", "[S]\nKey=" + big + "\n", "Key", big.substr(0, 1023)},
      {"quotes dropped before the cut", "[S]\nKey=\"" + big + "\"\n", "Key", big.substr(0, 1023)},
      {"CR LF line ends", "[S]\r\nA=1\r\nKey=two\r\n", "Key", "two"},
      {"bare CR line ends", "[S]\rA=1\rKey=two\r", "Key", "two"},
      {"no line end at the end", "[S]\nKey=last", "Key", "last"},
      {"first duplicate wins", "[S]\nKey=first\nKEY=second\n", "Key", "first"},
      {"only the first section of a name is searched", "[S]\nA=1\n[T]\n[s]\nKey=2\n", "Key", "<default>"},
      {"a repeated section keeps the first one's keys", "[S]\nKey=1\n[S]\nKey=2\n", "Key", "1"},
      {"comment line", "[S]\n;Key=commented\nKey=real\n", "Key", "real"},
      {"indented comment line", "[S]\n   ; Key=commented\n", "Key", "<default>"},
      {"keys before the first section belong to none", "Key=early\n[S]\n", "Key", "<default>"},
      {"indented section line", "  [S]  \nKey=1\n", "Key", "1"},
      {"section name up to the last bracket", "[S]x]\nKey=1\n", "Key", "<default>"},
      {"text after the bracket is ignored", "[S] trailing\nKey=1\n", "Key", "1"},
      {"a line without ']' does not start a section", "[S]\n[T\nKey=1\n", "Key", "1"},
      {"a line without '=' is a key without value", "[S]\nKey\n", "Key", "<default>"},
      {"... which hides a later value", "[S]\nKey\nKey=v\n", "Key", "<default>"},
      {"blanks inside the brackets", "[ S\t]\nKey=1\n", "Key", "1"},
      {"blanks around the asked key", "[S]\nKey=1\n", " Key\t", "1"},
      {"NUL ends the line's content", std::string("[S]\nKey=ab\0cd\n", 13), "Key", "ab"},
      {"Windows-1250 letters match in any case", "[S]\n\x9E\xE1" "dost=yes\n", "\x8E\xC1" "DOST", "yes"},
      {"8-bit values are kept", "[S]\nKey=\x8A\xE8\xF8\n", "Key", "\x8A\xE8\xF8"},
      {"empty file", "", "Key", "<default>"},
  };
  for (const StringCase& c : cases) {
    // Each row gets its own reader, so nothing carries over between cases.
    TIniFile ini = Ini(c.script);
    EXPECT_EQ(ini.ReadString("S", c.key, "<default>"), c.expected) << c.what;
  }
}

// Section names compare with Windows-1250 case folding, so accented upper-case letters match their
// lower-case forms, while the same words without accents do not match.
TEST(IniReader, SectionNamesMatchWithWindows1250Case) {
  TIniFile ini = Ini("[Nastaven\xED \x9Akoly]\nA=1\n");
  EXPECT_TRUE(ini.SectionExists("NASTAVEN\xCD \x8AKOLY"));
  EXPECT_EQ(ini.ReadString("nastaven\xED \x9akoly", "a", ""), "1");
  EXPECT_FALSE(ini.SectionExists("Nastaveni skoly"));
}

// Keys come back in file order, each once under its first spelling. "b=3" repeats "B" and is
// dropped, and the comment line gives no key. A missing section gives an empty list.
TEST(IniReader, SectionKeysInFileOrder) {
  TIniFile ini = Ini("[S]\nB=1\nA=2\nb=3\n;C=4\n");
  std::vector<std::string> keys = ini.ReadSectionKeys("s");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0], "B");
  EXPECT_EQ(keys[1], "A");
  EXPECT_TRUE(ini.ReadSectionKeys("missing").empty());
}

// Section names likewise appear once each, in order of first appearance and trimmed of blanks, so
// "[b]" repeats "[B]" and "[A]" repeats "[a]". Keys before any header create no name.
TEST(IniReader, SectionNamesInFileOrderEachOnce) {
  TIniFile ini = Ini("K=0\n[B]\n[a]\n[b]\n[ C ]\n[A]\n");
  EXPECT_EQ(ini.ReadSectionNames(), (std::vector<std::string>{"B", "a", "C"}));
  EXPECT_TRUE(Ini("no sections\n").ReadSectionNames().empty());
}

// Everything but blank lines is kept in file order, for writers that rewrite a file.
TEST(IniReader, KeepsEveryLineInOrder) {
  using Kind = TIniFile::TLineKind;
  // The blank line is the only one dropped. Lines before the first header go into an unheaded
  // section 0, and "[S] x" heads section 1. "[T" lacks ']' and stays a line of S, and the second
  // "[S]" opens section 2.
  TIniFile ini = Ini("stray\n early = 1 \n\n[S] x\n Key = \"v\" \n;note\nKEY=2\nbare\n[T\n[S]\nB=3\n");
  const std::vector<TIniFile::TSection>& s = ini.Sections();
  ASSERT_EQ(s.size(), 3u);
  EXPECT_FALSE(s[0].headed);
  ASSERT_EQ(s[0].lines.size(), 2u);
  EXPECT_EQ(s[0].lines[0].kind, Kind::kNoValue);
  EXPECT_EQ(s[0].lines[0].name, "stray");
  EXPECT_EQ(s[0].lines[1].kind, Kind::kValue);
  EXPECT_EQ(s[0].lines[1].name, "early");
  // Name and raw value are trimmed of blanks, while quotes stay in raw, as the next section shows.
  EXPECT_EQ(s[0].lines[1].raw, "1");

  EXPECT_TRUE(s[1].headed);
  EXPECT_EQ(s[1].name, "S");
  struct Expected {
    Kind kind;
    const char* name;
    const char* raw;
  };
  const Expected lines[] = {
      {Kind::kValue, "Key", "\"v\""},  // the value as written, quotes and all
      {Kind::kComment, ";note", ""},
      {Kind::kValue, "KEY", "2"},       // a duplicate is kept
      {Kind::kNoValue, "bare", ""},
      {Kind::kNoValue, "[T", ""},       // no ']': not a section
  };
  // Five entries: every line between "[S] x" and the second "[S]".
  ASSERT_EQ(s[1].lines.size(), sizeof lines / sizeof lines[0]);
  for (size_t i = 0; i < s[1].lines.size(); ++i) {
    EXPECT_EQ(s[1].lines[i].kind, lines[i].kind) << i;
    EXPECT_EQ(s[1].lines[i].name, lines[i].name) << i;
    EXPECT_EQ(s[1].lines[i].raw, lines[i].raw) << i;
  }
  EXPECT_EQ(s[2].name, "S");  // a second section of the name is kept, not searched
  // B lives only in the second S section, which lookups never reach. Key comes from the first
  // section and loses its quotes in the lookup, not in raw.
  EXPECT_EQ(ini.ReadString("S", "B", "<default>"), "<default>");
  EXPECT_EQ(ini.ReadString("S", "Key", "<default>"), "v");
}

// ValueOf applies the lookup rule to a raw text: trim blanks, strip one pair of matching quotes,
// then cut to 1023. Unmatched quotes stay.
TEST(IniReader, ValueOfAWrittenText) {
  const std::string big(1500, 'v');
  const std::pair<std::string, std::string> cases[] = {
      {"  a  ", "a"}, {"\"q\"", "q"}, {" 'q' ", "q"}, {"\"q'", "\"q'"}, {big, big.substr(0, 1023)}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TIniFile::ValueOf(c.first), c.second) << c.first;
}

// ReadInteger("S", "Key", 77) for a value.
struct IntegerCase {
  const char* value;  // nullptr: the key is missing
  int32_t expected;
};

// Accepted forms are decimal with one optional sign and hexadecimal after 0x, 0X or $, with a sign
// allowed before the prefix. Hex takes any 32-bit pattern as signed, so "$FFFFFFFF" is -1 and
// "0x80000000" is INT32_MIN, while decimal must fit int32. Anything else yields the default 77,
// including trailing text, an inner blank, an empty value or a bare prefix. Inside quotes, leading
// blanks are skipped and trailing ones are not.
TEST(IniReader, Integers) {
  const IntegerCase cases[] = {
      {"12", 12},
      {"0", 0},
      {"-5", -5},
      {"+5", 5},
      {"007", 7},
      {"0x1F", 31},
      {"0X1f", 31},
      {"$ff", 255},
      {"$FFFFFFFF", -1},
      {"0x80000000", INT32_MIN},
      {"-$10", -16},
      {"-0x10", -16},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", 77},         // out of range
      {"-2147483649", 77},
      {"$100000000", 77},         // more than 32 bits
      {"99999999999999999999", 77},
      {"", 77},
      {"-", 77},
      {"$", 77},
      {"0x", 77},
      {"12abc", 77},
      {"1 2", 77},
      {"TRUE", 77},
      {"1.5", 77},
      {"0x1G", 77},
      {"--1", 77},
      {"\" 42\"", 42},            // leading blanks inside quotes are skipped
      {"\"42 \"", 77},            // trailing ones are not
      {"'0x10'", 16},
      {nullptr, 77},
  };
  for (const IntegerCase& c : cases) {
    std::string script = "[S]\n";
    // A null value leaves the section without the key.
    if (c.value) script += std::string("Key=") + c.value + "\n";
    EXPECT_EQ(Ini(script).ReadInteger("S", "Key", 77), c.expected) << (c.value ? c.value : "(missing)");
  }
}

// On failure the output argument keeps its earlier value; on success it is overwritten.
TEST(IniReader, ParseIntegerLeavesTheValueOnFailure) {
  int32_t v = 5;
  EXPECT_FALSE(TIniFile::ParseInteger("x", v));
  EXPECT_EQ(v, 5);
  EXPECT_TRUE(TIniFile::ParseInteger("$7fffffff", v));
  EXPECT_EQ(v, INT32_MAX);
}

// ReadBool reads an integer: zero is false and any other number is true. Text that does not parse
// as an integer, "TRUE" and "yes" included, gives the default.
TEST(IniReader, BooleansAreIntegersWithDefaults) {
  struct Case {
    const char* value;
    bool defaultValue;
    bool expected;
  };
  const Case cases[] = {
      {"0", true, false},   {"1", false, true},     {"-1", false, true},  {"2", false, true},
      {"0x0", true, false}, {"TRUE", false, false}, {"TRUE", true, true}, {"yes", true, true},
      {"", true, true},     {nullptr, true, true},  {nullptr, false, false},
  };
  for (const Case& c : cases) {
    std::string script = "[S]\n";
    if (c.value) script += std::string("Key=") + c.value + "\n";
    EXPECT_EQ(Ini(script).ReadBool("S", "Key", c.defaultValue), c.expected)
        << (c.value ? c.value : "(missing)") << " default " << c.defaultValue;
  }
}

// ReadByte parses the integer and keeps its low 8 bits. 258 gives 2, -1 (0xFFFFFFFF) gives 255 and
// $1FF gives 255, while a value that does not parse gives the default 9.
TEST(IniReader, BytesKeepTheLow8Bits) {
  struct Case {
    const char* value;
    uint8_t expected;
  };
  const Case cases[] = {{"258", 2}, {"255", 255}, {"256", 0}, {"-1", 255}, {"$1FF", 255}, {"x", 9}};
  for (const Case& c : cases)
    EXPECT_EQ(Ini(std::string("[S]\nKey=") + c.value + "\n").ReadByte("S", "Key", 9), c.expected) << c.value;
}

TEST(IniReader, LoadFromDisk) {
  fixture::TempDir dir;
  TIniFile ini;
  // A missing script reports kMissing, and the next line shows that loading does not create the
  // file.
  EXPECT_EQ(ini.Load(dir.File("missing.iss")), IniStatus::kMissing);
  EXPECT_FALSE(IsExistingFile(dir.File("missing.iss")));
  // A folder is not a script.
  EXPECT_EQ(ini.Load(dir.File("")), IniStatus::kMissing);

  // CR LF line ends and a lookup in another case must still find the value.
  fixture::WriteBytes(dir.File("a.iss"), "[Parvane]\r\nTitle=Example\r\n");
  EXPECT_TRUE(IsExistingFile(dir.File("a.iss")));
  ASSERT_EQ(ini.Load(dir.File("a.iss")), IniStatus::kOk);
  EXPECT_EQ(ini.ReadString("PARVANE", "title", ""), "Example");

  // Loading again replaces what was there.
  fixture::WriteBytes(dir.File("b.iss"), "[Other]\n");
  // The second load replaces the first script's sections entirely.
  ASSERT_EQ(ini.Load(dir.File("b.iss")), IniStatus::kOk);
  EXPECT_FALSE(ini.SectionExists("Parvane"));
  EXPECT_TRUE(ini.SectionExists("other"));
}

TEST(IniReader, UnreadableFileReadsAsEmpty) {
  // Root ignores file permissions, so the unreadable case cannot be produced and the test is
  // skipped.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  fixture::TempDir dir;
  fixture::WriteBytes(dir.File("locked.iss"), "[S]\nKey=1\n");
  // Mode 0 removes every permission, so opening fails although the file exists. Load then reports
  // kUnreadable and leaves the reader empty.
  ASSERT_EQ(chmod(dir.File("locked.iss").c_str(), 0), 0);
  TIniFile ini;
  EXPECT_EQ(ini.Load(dir.File("locked.iss")), IniStatus::kUnreadable);
  EXPECT_FALSE(ini.SectionExists("S"));
}

}  // namespace
