// The command-line tokenizer, ProgramAvailable and BuildCommandLine with fake file-system
// and shell answers.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "setup/script/Text1250.h"
#include "setup/system/CommandLine.h"

namespace {

// One table row: name labels the case and, once sanitized below, becomes the test name. text is
// the whole command line, and n is the zero-based index of the wanted token. expected is what
// CommandToken must return, which is the empty string for any index past the last token.
struct TokenCase {
  const char* name;
  std::string text;
  int n;
  std::string expected;
};

// Builds runs of one character for the length rows, where a token longer than 255 characters must
// come back cut to 255.
std::string Repeat(char c, size_t count) { return std::string(count, c); }

// Besides splitting at blanks, tabs, line ends and other control codes, the rows pin the quote
// rules. A quote toggles quoting anywhere in a word, so the quoted and unquoted pieces join into
// one token. An empty pair yields no token of its own, and a quote that never closes runs to the
// end. Code 0 ends the text, and bytes above 127 count as letters. A cut token still consumes its
// whole length, so in the 1000-character row the following word is still token 1.
const TokenCase kTokenCases[] = {
    {"empty text", "", 0, ""},
    {"single word", "notepad.exe", 0, "notepad.exe"},
    {"second word", "a.exe /s", 1, "/s"},
    {"past the end", "a.exe /s", 2, ""},
    {"far past the end", "a.exe", 50, ""},
    {"leading blanks and tabs", " \t\r\n a.exe", 0, "a.exe"},
    {"control characters separate", "a\x01" "b", 1, "b"},
    {"quoted with spaces", "\"C:\\Program Files\\A\\a.exe\" x y", 0, "C:\\Program Files\\A\\a.exe"},
    {"after a quoted token", "\"C:\\Program Files\\A\\a.exe\" x y", 2, "y"},
    {"quotes inside a word join", "C:\\\"Program Files\"\\a.exe", 0, "C:\\Program Files\\a.exe"},
    {"unterminated quote runs to the end", "\"C:\\a b", 0, "C:\\a b"},
    {"empty quote pairs are skipped", "\"\" \"\"a.exe", 0, "a.exe"},
    {"empty quote pair between tokens", "a \"\" b", 1, "b"},
    {"only empty quote pairs", "\"\"\"\"", 0, ""},
    {"a lone quote gives an empty token", "\"", 0, ""},
    {"quoted blank is a token", "\" \"", 0, " "},
    {"code 0 ends the text", std::string("a\0b c", 5), 1, ""},
    {"negative n reads nothing", "a b", -1, ""},
    {"Windows-1250 letters are no blanks", "\x8A" "koda.exe \xE8" "ti", 1, "\xE8" "ti"},
    {"255 characters stay whole", Repeat('x', 255), 0, Repeat('x', 255)},
    {"256 characters are cut to 255", Repeat('x', 256), 0, Repeat('x', 255)},
    {"a long token is cut, the next one stays", Repeat('y', 1000) + " next", 1, "next"},
    {"a long quoted token is cut", "\"" + Repeat('q', 600) + "\" z", 0, Repeat('q', 255)},
};

class CommandTokenTest : public testing::TestWithParam<TokenCase> {};

TEST_P(CommandTokenTest, GivesExpectedToken) {
  const TokenCase& c = GetParam();
  EXPECT_EQ(CommandToken(c.text, c.n), c.expected);
}

// GoogleTest accepts only letters, digits and underscores in parameter names, so every other
// character becomes '_', turning "empty text" into "empty_text". The cast to unsigned char keeps
// bytes above 127 from reaching std::isalnum as negative values. Row names must stay distinct
// after this mapping.
INSTANTIATE_TEST_SUITE_P(Table, CommandTokenTest, testing::ValuesIn(kTokenCases),
                         [](const testing::TestParamInfo<TokenCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p) {
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

// Twenty quoted tokens of 400 letters each, 'a' to 't', make an 8060-character line. Each must
// come back as 255 copies of its own letter, which holds only if the remaining 145 letters and the
// closing quote of every cut token are skipped before the next token is counted.
TEST(CommandToken, ManyTokensOfMaximumLength) {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "\"" + Repeat(static_cast<char>('a' + i), 400) + "\" ";
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(CommandToken(text, i), Repeat(static_cast<char>('a' + i), 255)) << i;
  }
  // Index 20 is one past the last token and gives the empty string.
  EXPECT_EQ(CommandToken(text, 20), "");
}

// ProgramAvailable: a fake file system that knows a few files.
const std::set<std::string>* g_files = nullptr;
// Answers from the set that g_files points at; the test below sets the pointer before any
// ProgramAvailable call can reach this function.
bool FakeExists(const std::string& path) { return g_files->count(path) != 0; }

// A token with no folder part (no backslash, slash or drive colon) passes even though the fake
// file system does not hold it. A token with a folder part is looked up whole, so arguments
// written inside the quotes become part of the name. An unquoted line is checked by its first
// token only, so "C:\App\a.exe /s" asks for "C:\App\a.exe".
TEST(ProgramAvailable, Table) {
  const std::set<std::string> files = {"C:\\App\\a.exe", "C:\\Program Files\\A\\b.exe",
                                       "C:\\App\\a.exe /s"};
  g_files = &files;
  const struct {
    std::string line;
    bool expected;
  } cases[] = {
      {"\"notepad.exe\"", true},               // no folder: found on the search path
      {"\"C:\\Missing\\x.exe\"", false},       // missing file
      {"\"C:\\App\\a.exe\"", true},            // existing file
      {"\"C:\\Program Files\\A\\b.exe\"", true},
      {"\"C:\\App\\b.exe /s\"", false},        // arguments are part of the checked name
      {"\"C:\\App\\a.exe /s\"", true},         // ... and pass when such a file exists
      {"C:\\App\\a.exe /s", true},             // unquoted: token 0 is the program only
      {"\"\"", true},                           // empty token has no folder part
      {"\"sub/tool.exe\"", false},             // a slash is a folder part too
      {"\"C:tool.exe\"", false},               // so is a drive
      {"\"C:\\" + Repeat('d', 300) + "\"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgramAvailable(c.line, FakeExists), c.expected) << c.line;
}

// BuildCommandLine: a fake shell that associates .txt with an editor.
std::string FakeFindExecutable(const std::string& file) {
  if (file.size() >= 4 && SameText1250(file.substr(file.size() - 4), ".txt")) {
    return "C:\\Windows\\NOTEPAD.EXE";
  }
  if (file.size() >= 4 && SameText1250(file.substr(file.size() - 4), ".exe")) return file;
  if (file == "tool") return "C:\\Tools\\TOOL.EXE";  // found on the path: same name
  return "";  // no association
}

// Every token is put in double quotes and joined by single blanks, and empty tokens are dropped,
// as the last row shows. When the finder returns a different program, as for readme.txt, that
// program leads and the file becomes its first argument. When the finder returns the file itself,
// the line starts with the file. An empty answer still leads, as "" followed by the file.
TEST(BuildCommandLine, Table) {
  const struct {
    std::string line;
    std::string expected;
  } cases[] = {
      {"C:\\Prog\\App.exe /setup", "\"C:\\Prog\\App.exe\" \"/setup\""},
      {"C:\\Prog\\readme.txt", "\"C:\\Windows\\NOTEPAD.EXE\" \"C:\\Prog\\readme.txt\""},
      {"\"C:\\Program Files\\App\\a.exe\" x y", "\"C:\\Program Files\\App\\a.exe\" \"x\" \"y\""},
      {"c:\\prog\\APP.EXE", "\"c:\\prog\\APP.EXE\""},
      {"tool.EXE", "\"tool.EXE\""},
      {"C:\\Prog\\data.xyz", "\"\" \"C:\\Prog\\data.xyz\""},  // no association: fails to start
      {"a.exe \"two words\" \"\" last", "\"a.exe\" \"two words\" \"last\""},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildCommandLine(c.line, FakeFindExecutable), c.expected) << c.line;
}

// The finder answers with a path that differs from the given program only in letter case, an 8-bit
// letter included. Because the comparison folds Windows-1250 case, both count as the same program,
// and the line keeps the caller's spelling rather than the finder's.
TEST(BuildCommandLine, CaseOfAccentedLettersIsIgnored) {
  auto find = [](const std::string&) -> std::string { return "C:\\\x8A" "KODA.EXE"; };
  EXPECT_EQ(BuildCommandLine("C:\\\x9A" "koda.exe", find), "\"C:\\\x9A" "koda.exe\"");
}

// The cut keeps at most 255 characters and also ends the result at code 0, so "ab\0cd" gives "ab".
TEST(CutCommandLine, KeepsAtMost255Characters) {
  EXPECT_EQ(CutCommandLine(Repeat('c', 300)), Repeat('c', 255));
  EXPECT_EQ(CutCommandLine(Repeat('c', 255)), Repeat('c', 255));
  EXPECT_EQ(CutCommandLine("short"), "short");
  EXPECT_EQ(CutCommandLine(std::string("ab\0cd", 5)), "ab");
}

// PathFileName takes what follows the last backslash or drive colon, so a path ending in a
// backslash has an empty name. PathFolder keeps the folder with its trailing backslash and is
// empty for a bare name.
TEST(PathParts, Table) {
  EXPECT_EQ(PathFileName("C:\\App\\Tool.exe"), "Tool.exe");
  EXPECT_EQ(PathFolder("C:\\App\\Tool.exe"), "C:\\App\\");
  EXPECT_EQ(PathFileName("C:Tool.exe"), "Tool.exe");
  EXPECT_EQ(PathFileName("Tool.exe"), "Tool.exe");
  EXPECT_EQ(PathFolder("Tool.exe"), "");
  EXPECT_EQ(PathFileName("C:\\App\\"), "");
}

}  // namespace
