// The window driver's line protocol: escaping, command lines and answers.
#include "tests/wdrive/wdrive_protocol.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using wdrive::Row;

// One parameterised case: `name` becomes the test's name, `raw` is the field as given, and
// `escaped` is the exact text `Escape` must produce for it.
struct EscapeCase {
  const char* name;
  std::string raw;
  std::string escaped;
};

// Example for "tab_cr_lf": TAB (0x09), CR (0x0D) and LF (0x0A) each become "\xHH" with upper-case
// digits. "nul_and_del" passes the length 4, because building the string from the bare literal
// would stop at its NUL. "escape_lookalike" doubles the backslash, so the text comes back as
// "\x41" and not as "A".
const EscapeCase kEscapes[] = {
    {"empty", "", ""},
    {"plain", "Dalsi >", "Dalsi >"},
    {"backslash", "C:\\Program Files\\", "C:\\\\Program Files\\\\"},
    {"tab_cr_lf", "a\tb\r\nc", "a\\x09b\\x0D\\x0Ac"},
    {"row_separator", std::string("x\x1ey"), "x\\x1Ey"},
    {"nul_and_del", std::string("a\0b\x7f", 4), "a\\x00b\\x7F"},
    {"ansi_bytes_pass", "\xe8\x61\x6a \x8a", "\xe8\x61\x6a \x8a"},
    {"escape_lookalike", "\\x41", "\\\\x41"},
};

// Lets gtest name a failing case by its `name` instead of dumping its raw bytes.
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class Escaping : public testing::TestWithParam<EscapeCase> {};

// Three checks in order: the exact escaped form, that no TAB, RS or LF is left in it, and that
// unescaping gives back the raw bytes.
TEST_P(Escaping, EscapesExactlyAndComesBack) {
  const EscapeCase& c = GetParam();
  std::string escaped = wdrive::Escape(c.raw);
  EXPECT_EQ(escaped, c.escaped);
  for (char ch : escaped) {
    EXPECT_NE(ch, wdrive::kFieldSeparator);
    EXPECT_NE(ch, wdrive::kRowSeparator);
    EXPECT_NE(ch, '\n');
  }
  std::string back;
  ASSERT_TRUE(wdrive::Unescape(escaped, back));
  EXPECT_EQ(back, c.raw);
}

// The generated test names come from `name`, so each name must stay a valid gtest identifier
// (letters, digits, underscores).
INSTANTIATE_TEST_SUITE_P(Fields, Escaping, testing::ValuesIn(kEscapes),
                         [](const testing::TestParamInfo<EscapeCase>& i) { return i.param.name; });

// Covers NUL, every control byte, DEL and all bytes from 0x80 to 0xFF in one field.
TEST(Escaping, EveryByteComesBack) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string back;
  ASSERT_TRUE(wdrive::Unescape(wdrive::Escape(all), back));
  EXPECT_EQ(back, all);
}

// `Escape` only writes upper-case hex, but `Unescape` also accepts lower-case digits.
TEST(Escaping, LowerCaseHexIsRead) {
  std::string back;
  ASSERT_TRUE(wdrive::Unescape("\\x0a\\x1e", back));
  EXPECT_EQ(back, "\n\x1e");
}

// Each text must make `Unescape` return false. Raw TAB and RS are refused because they are bytes
// below 0x20.
TEST(Escaping, MalformedTextIsRefused) {
  const char* const kBad[] = {
      "\\",       // a lone backslash at the end
      "a\\",      // the same after text
      "\\n",      // an escape the protocol does not have
      "\\x",      // no digits
      "\\x4",     // one digit
      "\\x4g",    // not a hex digit
      "a\tb",     // a raw separator inside a field
      "a\x1e",    // a raw row separator
  };
  for (const char* bad : kBad) {
    std::string out;
    EXPECT_FALSE(wdrive::Unescape(bad, out)) << bad;
  }
}

// "echo" with three empty fields joins to "echo" followed by three TABs. `ParseCommand` starts a
// new piece at each TAB, including the empty last one, so it gets four fields back.
TEST(Commands, FieldsRoundTrip) {
  const std::vector<Row> kCommands = {
      {"list"},
      {"settext", "0000000000010064", "--id", "127", "line 1\r\nline\t2\\"},
      {"echo", "", "", ""},
      {"start", "--program", "Z:\\tmp\\a b\\s.exe", "--cmdline", "\"Z:\\tmp\\a b\\s.exe\" -t"},
  };
  for (const Row& fields : kCommands) {
    std::string line = wdrive::CommandLine(fields);
    ASSERT_EQ(line.back(), '\n');
    line.pop_back();
    EXPECT_EQ(line.find('\n'), std::string::npos);
    Row parsed;
    ASSERT_TRUE(wdrive::ParseCommand(line, parsed));
    EXPECT_EQ(parsed, fields);
  }
}

// The last field "bad\" ends in a lone backslash, so the whole line is refused, not just that
// field.
TEST(Commands, MalformedFieldRefusesTheLine) {
  Row parsed;
  EXPECT_FALSE(wdrive::ParseCommand("click\t0001\t--text\tbad\\", parsed));
}

// The first row follows "ok" after a TAB and later rows follow an RS. The literal is split after
// "\x1e" because a hex escape keeps taking hex digits and would swallow "101". Bytes 0xB9 and 0xED
// pass unescaped.
TEST(Answers, OkWithRowsAndFields) {
  EXPECT_EQ(wdrive::OkAnswer({}), "ok\n");
  EXPECT_EQ(wdrive::OkAnswer({{"12"}}), "ok\t12\n");
  EXPECT_EQ(wdrive::OkAnswer({{"0", "TInstall", "v", "A\tB"}, {"101", "Button", "ve-", "&Dal\xb9\xed"}}),
            "ok\t0\tTInstall\tv\tA\\x09B\x1e" "101\tButton\tve-\t&Dal\xb9\xed\n");
}

// The LF inside the message becomes "\x0A", so the answer stays one line.
TEST(Answers, ErrorCarriesItsMessageOnOneLine) {
  EXPECT_EQ(wdrive::ErrorAnswer("no such\nwindow"), "error\tno such\\x0Awindow\n");
}

}  // namespace
