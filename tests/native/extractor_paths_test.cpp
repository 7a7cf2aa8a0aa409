// Path rules, entry-name conversion and the refusal of names that would leave the
// destination folder; the command-line parser; thousands separators.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "extractor/core/CommandLine.h"
#include "extractor/core/Messages.h"
#include "extractor/core/Paths.h"

namespace sfx {
namespace {

// The expected lengths count the root together with its closing backslash: "C:\" is 3 characters
// and "\\srv\share\" is 12. When the text stops before that backslash the count still includes it,
// so "\\srv\share" (11 characters) gives 12 and "\\srv" (5) gives 6.
TEST(ExtractorPaths, RootLength) {
  EXPECT_EQ(RootLength("C:\\a\\b"), 3u);
  EXPECT_EQ(RootLength("\\\\srv\\share\\dir"), 12u);
  EXPECT_EQ(RootLength("\\\\srv\\share"), 12u);  // no backslash after the share: length + 1
  EXPECT_EQ(RootLength("\\\\srv"), 6u);
}

// PathRoot always yields a root that ends in a backslash, even when the input has none after the
// share. AddBackslash leaves an empty path empty and never doubles a backslash. RemoveBackslash
// leaves a lone "\" and a drive root alone.
TEST(ExtractorPaths, RootAndBackslashes) {
  char out[kMaxPath];
  PathRoot("C:\\a\\b", out);
  EXPECT_STREQ(out, "C:\\");
  PathRoot("\\\\srv\\share\\x", out);
  EXPECT_STREQ(out, "\\\\srv\\share\\");
  PathRoot("\\\\srv\\share", out);
  EXPECT_STREQ(out, "\\\\srv\\share\\");

  char p[kMaxPath] = "";
  AddBackslash(p);
  EXPECT_STREQ(p, "");
  std::strcpy(p, "C:\\a");
  AddBackslash(p);
  EXPECT_STREQ(p, "C:\\a\\");
  AddBackslash(p);
  EXPECT_STREQ(p, "C:\\a\\");
  RemoveBackslash(p);
  EXPECT_STREQ(p, "C:\\a");
  std::strcpy(p, "\\");
  RemoveBackslash(p);
  EXPECT_STREQ(p, "\\");
  std::strcpy(p, "C:\\");
  RemoveBackslash(p);
  EXPECT_STREQ(p, "C:\\");  // a bare root keeps its backslash
}

// AppendName puts exactly one backslash between path and name, so the name's own leading backslash
// is not doubled. An empty name changes nothing, and an empty path takes the bare name.
TEST(ExtractorPaths, AppendName) {
  char p[kMaxPath] = "C:\\a";
  EXPECT_TRUE(AppendName(p, ""));
  EXPECT_STREQ(p, "C:\\a");
  EXPECT_TRUE(AppendName(p, "\\b.exe"));
  EXPECT_STREQ(p, "C:\\a\\b.exe");
  char e[kMaxPath] = "";
  EXPECT_TRUE(AppendName(e, "x"));
  EXPECT_STREQ(e, "x");
  // kMaxPath characters plus the terminator can never fit a kMaxPath buffer. The call must
  // therefore fail and leave p exactly as it was.
  std::string long_name(kMaxPath, 'n');
  EXPECT_FALSE(AppendName(p, long_name.c_str()));
  EXPECT_STREQ(p, "C:\\a\\b.exe");
}

// A base folder, an entry name, and the absolute path ResolvePath must build from them.
struct ResolveCase {
  const char* base;
  const char* name;
  const char* want;
};

// From these cases, ".." drops one component, "." parts and trailing backslashes vanish, and ".."
// never climbs above the root ("C:\A" plus three ".." ends at "C:\q"). A name starting with "\"
// restarts at the base's root, a drive or UNC name replaces the base, and doubled backslashes
// collapse.
TEST(ExtractorPaths, Resolve) {
  const ResolveCase cases[] = {
      {"C:\\A\\B", "..\\x", "C:\\A\\x"},
      {"C:\\A\\B", "x\\y", "C:\\A\\B\\x\\y"},
      {"C:\\A\\B", "", "C:\\A\\B"},
      {"C:\\A\\B\\", ".\\x\\.\\y\\", "C:\\A\\B\\x\\y"},
      {"C:\\A\\B", "x\\.", "C:\\A\\B\\x"},
      {"C:\\", "..", "C:\\"},
      {"C:\\A", "..\\..\\..\\q", "C:\\q"},
      {"C:\\A\\B", "\\top", "C:\\top"},
      {"C:\\A\\B", "D:\\other\\..\\z", "D:\\z"},
      {"C:\\A\\B", "\\\\srv\\share\\d\\..\\..\\e", "\\\\srv\\share\\e"},
      {"\\\\srv\\share\\d", "\\x", "\\\\srv\\share\\x"},
      {"\\\\srv\\share", "..", "\\\\srv\\share\\"},
      {"C:\\A", "x\\\\y", "C:\\A\\x\\y"},
  };
  for (const ResolveCase& c : cases) {
    char out[kMaxPath];
    EXPECT_TRUE(ResolvePath(c.base, c.name, out)) << c.base << " + " << c.name;
    EXPECT_STREQ(out, c.want) << c.base << " + " << c.name;
  }
}

// The name is 40 × 9 = 360 characters, longer than a kMaxPath buffer, so the call fails. Even on
// failure, out must hold a terminated string inside the buffer.
TEST(ExtractorPaths, ResolveTooLong) {
  std::string name;
  for (int i = 0; i < 40; ++i) name += "abcdefgh\\";
  char out[kMaxPath];
  EXPECT_FALSE(ResolvePath("C:\\base", name.c_str(), out));
  EXPECT_LE(std::strlen(out), kMaxPath - 1);
}

// Runs the name through ConvertEntryName and, only if that succeeds, through CheckRelativePath. It
// returns the converted path only when both report kOk and an empty string otherwise, with status
// naming the refusing step's result.
std::string Convert(const std::string& name, NameStatus* status) {
  char out[kMaxPath];
  *status = ConvertEntryName(reinterpret_cast<const uint8_t*>(name.data()), name.size(), out,
                             sizeof out);
  if (*status == NameStatus::kOk) *status = CheckRelativePath(out);
  return *status == NameStatus::kOk ? out : "";
}

// Slashes become backslashes, one leading slash and a trailing slash drop, and a doubled slash
// stays doubled. Names that merely begin like a device name ("console", "comx", "nulls.txt") or
// like ".." ("..a") pass.
TEST(ExtractorPaths, EntryNamesBecomeRelativePaths) {
  const struct {
    const char* name;
    const char* want;
  } cases[] = {
      {"a/b/c.txt", "a\\b\\c.txt"}, {"/lead.txt", "lead.txt"},  {"dir/", "dir"},
      {"./x.txt", ".\\x.txt"},      {"a//b", "a\\\\b"},         {"console/x", "console\\x"},
      {"..a/b", "..a\\b"},          {"comx", "comx"},           {"nulls.txt", "nulls.txt"},
      {"a.b.c", "a.b.c"},
      // Mixed separators are both separators; a tilde alone does not make a short alias.
      {"a\\b/c", "a\\b\\c"},          {"~1", "~1"},               {"a~b.txt", "a~b.txt"},
      {"longername~1.txt", "longername~1.txt"},                 {"a~1.text", "a~1.text"},
      {"x.~1", "x.~1"},              {"dir/.hidden", "dir\\.hidden"},
      {"a b/c d.txt", "a b\\c d.txt"}, {" lead", " lead"},
  };
  for (const auto& c : cases) {
    NameStatus s;
    EXPECT_EQ(Convert(c.name, &s), c.want) << c.name;
    EXPECT_EQ(s, NameStatus::kOk) << c.name;
  }
}

// Each of these names must come out kUnsafe, from whichever of the two steps in Convert rejects it
// first.
TEST(ExtractorPaths, UnsafeEntryNamesAreRefused) {
  const char* const cases[] = {
      "../evil.txt", "a/../../evil", "..", "a\\..\\..\\x", "//server/share/x", "\\abs.txt",
      "C:/Windows/x", "C:evil", "file.txt:stream", "a/.. /x", "a/.../x", "a/. ./x",
      "CON", "nul.txt", "con.d/x", "sub/Com1", "lpt9.log", "aux ", "prn.x.y",
      // ".." hidden among mixed separators, dots and blanks.
      "a\\b/../../x", "..\\/x", "a/..  /..\\x", "a/ ../x", "a/. /x",
      // Names the system reads as another name: trailing dots and blanks are stripped, a short
      // alias may stand for any long name in the destination.
      "dir./x", "dir /x", "a/dir.", "a/dir ", "b..", "PROGRA~1/x", "data~12.txt", "A~1",
      "sub/LONGFI~3.TXT/x",
      // Characters no file name may hold.
      "a*b", "a?b", "a<b", "a>b", "a|b", "a\"b", "tab\tname", "bell\x07",
  };
  for (const char* name : cases) {
    NameStatus s;
    Convert(name, &s);
    EXPECT_EQ(s, NameStatus::kUnsafe) << name;
  }
  NameStatus s;
  // The explicit length of 3 carries the embedded NUL into ConvertEntryName instead of ending the
  // string there.
  Convert(std::string("a\0b", 3), &s);
  EXPECT_EQ(s, NameStatus::kUnsafe);
}

// IsLiteralName accepts one component only as written: 255 characters pass and 256 fail. Empty,
// ".", "..", separators, a trailing dot or blank, device names, a colon, wildcards, a tilde alias
// and control characters fail, while a high byte such as 0xE8 passes.
TEST(ExtractorPaths, LiteralNames) {
  struct Case {
    std::string name;
    bool literal;
  };
  const Case cases[] = {
      {"readme.txt", true}, {".profile", true}, {"a..b", true}, {"\xe8\xe1st", true},
      {std::string(255, 'a'), true}, {"", false}, {".", false}, {"..", false},
      {std::string(256, 'a'), false}, {"a\\b", false}, {"a/b", false}, {"name.", false},
      {"name ", false}, {"nul", false}, {"Com1.txt", false}, {"a:b", false}, {"a?b", false},
      {"PROGRA~1", false}, {"tab\tname", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsLiteralName(c.name.c_str()), c.literal) << c.name;
}

// Valid one- to four-byte forms up to U+10FFFF pass. Overlong forms of ".", "/" and "\" must fail,
// as must surrogates, values past U+10FFFF, stray or missing continuation bytes, and lead bytes
// that start no sequence.
TEST(ExtractorPaths, StrictUtf8) {
  const char* const good[] = {"", "plain", "\xC4\x8D" "aj", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                              "\xEF\xBF\xBD", "\xF4\x8F\xBF\xBF"};
  for (const char* text : good) EXPECT_TRUE(IsStrictUtf8(text)) << text;
  const char* const bad[] = {
      "\xC0\xAE",          // overlong "."
      "\xC0\xAF",          // overlong "/"
      "\xC1\x9C",          // overlong "\\"
      "\xE0\x80\xAE",      // three-byte overlong "."
      "\xF0\x80\x80\xAF",  // four-byte overlong "/"
      "\xED\xA0\x80",      // a surrogate
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\x80", "a\xBF" "b",     // stray continuation bytes
      "\xC3", "\xE2\x82",   // cut short
      "\xFF", "\xF8\x88\x80\x80\x80",
  };
  for (const char* text : bad) EXPECT_FALSE(IsStrictUtf8(text)) << text;
}

// 300 bytes cannot fit. kMaxPath - 1 bytes plus the terminator exactly fill sizeof out and
// succeed, so the limit counts the terminator.
TEST(ExtractorPaths, EntryNameTooLong) {
  std::string name(300, 'x');
  char out[kMaxPath];
  EXPECT_EQ(ConvertEntryName(reinterpret_cast<const uint8_t*>(name.data()), name.size(), out,
                             sizeof out),
            NameStatus::kTooLong);
  std::string fits(kMaxPath - 1, 'y');
  EXPECT_EQ(ConvertEntryName(reinterpret_cast<const uint8_t*>(fits.data()), fits.size(), out,
                             sizeof out),
            NameStatus::kOk);
}

// Digits are grouped by three from the right with the separator copied byte for byte: 0xA0 is one
// byte, "abcd" is four. An empty separator and "toolong" both fall back to a blank. The largest
// uint64_t has 20 digits and 6 separators, 44 characters with "abcd", which out must hold with its
// terminator.
TEST(ExtractorPaths, Thousands) {
  char out[kNumberText];
  const struct {
    uint64_t v;
    const char* sep;
    const char* want;
  } cases[] = {
      {0, ",", "0"},
      {999, ",", "999"},
      {1000, ",", "1,000"},
      {1234567, "\xA0", "1\xA0" "234\xA0" "567"},
      {1234567, "", "1 234 567"},
      {1234567, "toolong", "1 234 567"},
      {18446744073709551615ull, "abcd", "18abcd446abcd744abcd073abcd709abcd551abcd615"},
  };
  for (const auto& c : cases) {
    FormatThousands(c.v, c.sep, out);
    EXPECT_STREQ(out, c.want);
  }
}

// Leading blanks are skipped and a quoted token loses its quotes. An unquoted token ends at a
// blank or tab, and rest starts at that delimiter. ".exe" is added unless the name already ends in
// ".exe" or ".com", so "a.ex" becomes "a.ex.exe".
TEST(ExtractorCommandLine, ProgramToken) {
  const struct {
    const char* line;
    const char* own;
    const char* rest;
  } cases[] = {
      {"\"C:\\my dir\\sfx.exe\" -s", "C:\\my dir\\sfx.exe", " -s"},
      {"  C:\\sfx -t x", "C:\\sfx.exe", " -t x"},
      {"sfx.com", "sfx.com", ""},
      {"a.ex", "a.ex.exe", ""},
      {"\tabc\t-s", "abc.exe", "\t-s"},
  };
  for (const auto& c : cases) {
    char own[kMaxPath];
    const char* rest = ReadProgramToken(c.line, own);
    EXPECT_STREQ(own, c.own);
    EXPECT_STREQ(rest, c.rest);
  }
}

// A path may follow -t or -a directly or after blanks, and quotes let it hold blanks.
TEST(ExtractorCommandLine, Options) {
  Options o;
  EXPECT_TRUE(ParseOptions(" -s -t \"C:\\my temp\" -aD:\\x.zip ", &o));
  EXPECT_TRUE(o.safe_mode);
  EXPECT_TRUE(o.has_temp);
  EXPECT_STREQ(o.temp, "C:\\my temp");
  EXPECT_TRUE(o.has_archive);
  EXPECT_STREQ(o.archive, "D:\\x.zip");

  Options none;
  EXPECT_TRUE(ParseOptions("", &none));
  EXPECT_FALSE(none.safe_mode || none.has_temp || none.has_archive);

  Options t;
  EXPECT_TRUE(ParseOptions("-tC:\\t", &t));
  EXPECT_STREQ(t.temp, "C:\\t");

  // Refused: unknown letters, a slash prefix, -t with no path, letters run together and a blank
  // after the dash.
  for (const char* bad : {"-l x.zip", "-?", "x", "-t", "-t   ", "-x", "/s", "-sq", "- s"}) {
    Options b;
    EXPECT_FALSE(ParseOptions(bad, &b)) << bad;
  }

  // A 400-character path is cut to kMaxPath - 1 characters rather than refused.
  std::string long_path = "-t " + std::string(400, 'p');
  Options l;
  EXPECT_TRUE(ParseOptions(long_path.c_str(), &l));
  EXPECT_EQ(std::strlen(l.temp), kMaxPath - 1);
}

// Message 56 and the out-of-range 99 give empty text, and every other number from 0 to 62 has some
// text.
TEST(ExtractorMessages, TextsAreWindows1250) {
  // "Chyba CRC." and a text with Slovak letters, byte for byte.
  EXPECT_STREQ(MessageText(25), "Chyba CRC.");
  EXPECT_STREQ(MessageText(19), "Meno s\xFA" "boru je pr\xED" "li\x9A dlh\xE9.");
  EXPECT_STREQ(MessageText(41),
               "Rozba\xBEovanie bolo \xFAspe\x9Ane dokon\xE8" "en\xE9.\n\nPo\xE8" "et vybalen\xFD"
               "ch s\xF9" "bor\xF9: %d\nCelkov\xE1 ve\xBEkos\x9D: %s B");
  EXPECT_STREQ(MessageText(56), "");
  EXPECT_STREQ(MessageText(99), "");
  for (int n = 0; n <= 62; ++n)
    if (n != 56) {
      EXPECT_NE(std::strlen(MessageText(n)), 0u) << n;
    }
}

}  // namespace
}  // namespace sfx
