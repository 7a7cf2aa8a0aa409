// Registry key parsing and the six value conversions.
#include <gtest/gtest.h>

#include <string>

#include "setup/script/RegistryRoot.h"
#include "setup/system/RegistryValues.h"

namespace {

// Each path is split at its first backslash into a root and a sub key. Root names match in any
// letter case, and a trailing backslash leaves an empty sub key. Texts that do not begin with
// HKEY_ (an empty text, "Software\\X" or the bare "HKE") are rejected.
TEST(ParseRegKey, Table) {
  const struct {
    std::string key;
    bool valid;
    TRegRoot root;
    std::string subKey;
  } cases[] = {
      {"HKEY_LOCAL_MACHINE\\Software\\Firm", true, TRegRoot::LocalMachine, "Software\\Firm"},
      {"hkey_local_machine\\Software\\X", true, TRegRoot::LocalMachine, "Software\\X"},
      {"HKEY_CLASSES_ROOT\\.txt", true, TRegRoot::ClassesRoot, ".txt"},
      {"HKEY_CURRENT_USER\\A\\b", true, TRegRoot::CurrentUser, "A\\b"},
      {"HKEY_USERS\\.DEFAULT\\X", true, TRegRoot::Users, ".DEFAULT\\X"},
      {"HKEY_CURRENT_CONFIG\\X", true, TRegRoot::CurrentConfig, "X"},
      {"HKEY_DYN_DATA\\X", true, TRegRoot::DynData, "X"},
      {"HKEY_CURRENT_USER", true, TRegRoot::CurrentUser, "HKEY_CURRENT_USER"},
      {"HKEY_FOO\\Software\\X", true, TRegRoot::CurrentUser, "Software\\X"},
      {"HKEY_CURRENT_USER\\", true, TRegRoot::CurrentUser, ""},
      {"Software\\X", false, TRegRoot::CurrentUser, ""},
      {"", false, TRegRoot::CurrentUser, ""},
      {"HKE", false, TRegRoot::CurrentUser, ""},
  };
  for (const auto& c : cases) {
    const TRegKeyPath path = ParseRegKey(c.key);
    EXPECT_EQ(path.Valid, c.valid) << c.key;
    // For a rejected path Root and SubKey are never compared, so the CurrentUser and empty-string
    // columns of invalid rows are not checked.
    if (!c.valid) continue;
    EXPECT_EQ(path.Root, c.root) << c.key;
    EXPECT_EQ(path.SubKey, c.subKey) << c.key;
  }
}

// Codes 1 to 6 map in order onto the six kinds, and the codes 0, 7 and 255 checked here fall to
// Other.
TEST(RegValueKindOf, Table) {
  EXPECT_EQ(RegValueKindOf(0), TRegValueKind::Other);
  EXPECT_EQ(RegValueKindOf(1), TRegValueKind::Text);
  EXPECT_EQ(RegValueKindOf(2), TRegValueKind::Integer);
  EXPECT_EQ(RegValueKindOf(3), TRegValueKind::Float);
  EXPECT_EQ(RegValueKindOf(4), TRegValueKind::Boolean);
  EXPECT_EQ(RegValueKindOf(5), TRegValueKind::Date);
  EXPECT_EQ(RegValueKindOf(6), TRegValueKind::Time);
  EXPECT_EQ(RegValueKindOf(7), TRegValueKind::Other);
  EXPECT_EQ(RegValueKindOf(255), TRegValueKind::Other);
}

// Only a whole decimal text with an optional sign and leading spaces is read. Trailing characters
// ("12abc", "1 "), a 0x prefix, a bare sign and anything outside the signed 32-bit range give 0,
// so 0 also stands for failure. Leading zeros are plain decimal: "007" is 7.
TEST(TextToInt, Table) {
  const struct {
    std::string text;
    int32_t expected;
  } cases[] = {
      {"42", 42}, {"-17", -17}, {"+5", 5}, {"  7", 7}, {"", 0}, {"12abc", 0}, {"abc", 0},
      {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}, {"2147483648", 0},
      {"99999999999999999999", 0}, {"-", 0}, {"1 ", 0}, {"0x10", 0}, {"007", 7},
  };
  // Each failure message carries the input text, so the failing row can be found.
  for (const auto& c : cases) EXPECT_EQ(TextToInt(c.text), c.expected) << c.text;
}

// The separator argument takes the place of the decimal point, so with ',' the text "3.25" fails
// and gives 0. Surrounding spaces, a missing integer or fraction part and exponents are accepted.
// Overflow (1e999), underflow (1e-999), inf, nan, hex floats, a second separator and trailing text
// all give 0. A 30-digit integer becomes the nearest double, 1.2345678901234568e29.
TEST(TextToFloat, Table) {
  const struct {
    std::string text;
    char separator;
    double expected;
  } cases[] = {
      {"3,25", ',', 3.25}, {"3.25", '.', 3.25}, {"3.25", ',', 0.0}, {"-1,5e2", ',', -150.0},
      {" 2,5 ", ',', 2.5}, {",5", ',', 0.5}, {"7,", ',', 7.0}, {"", ',', 0.0}, {"x", ',', 0.0},
      {"1e", ',', 0.0}, {"1e999", ',', 0.0}, {"inf", ',', 0.0}, {"nan", ',', 0.0},
      {"1,2,3", ',', 0.0}, {"1e-999", ',', 0.0}, {"0,1", ',', 0.1}, {"-0,0625e+1", ',', -0.625},
      {"123456789012345678901234567890", ',', 1.2345678901234568e29}, {"1e308", ',', 1e308},
      {"1,5 x", ',', 0.0}, {"0x1p3", ',', 0.0},
  };
  // EXPECT_DOUBLE_EQ allows a difference of a few units in the last place, so decimal results such
  // as 0.1 and -0.625 need not match bit for bit.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(TextToFloat(c.text, c.separator), c.expected) << c.text;
}

// Only "1" and "true" in any letter case count as true. Everything else is false, including "yes",
// "2", the empty text and " 1" with its leading space.
TEST(TextToBool, Table) {
  EXPECT_TRUE(TextToBool("1"));
  EXPECT_TRUE(TextToBool("TRUE"));
  EXPECT_TRUE(TextToBool("True"));
  EXPECT_TRUE(TextToBool("tRuE"));
  EXPECT_FALSE(TextToBool("yes"));
  EXPECT_FALSE(TextToBool("0"));
  EXPECT_FALSE(TextToBool("FALSE"));
  EXPECT_FALSE(TextToBool(""));
  EXPECT_FALSE(TextToBool(" 1"));
  EXPECT_FALSE(TextToBool("2"));
}

// Dates become day numbers with 30 December 1899 as day 0, so 1 January 1900 is 2 and 7 March 2001
// is 36957. Earlier dates are negative, down to -693593 for 1 January of year 1. Years 1 to 9999
// are accepted and leap days follow the Gregorian rule: 2000 has 29 February and 1900 does not.
// Any invalid day, month or year returns false.
TEST(EncodeDate, KnownDays) {
  // d starts at -1 so that the 0.0 for the first date is shown to have been written.
  double d = -1;
  ASSERT_TRUE(EncodeDate(1899, 12, 30, d));
  EXPECT_EQ(d, 0.0);
  ASSERT_TRUE(EncodeDate(1900, 1, 1, d));
  EXPECT_EQ(d, 2.0);
  ASSERT_TRUE(EncodeDate(2001, 3, 7, d));
  EXPECT_EQ(d, 36957.0);
  ASSERT_TRUE(EncodeDate(1, 1, 1, d));
  EXPECT_EQ(d, -693593.0);
  ASSERT_TRUE(EncodeDate(2000, 2, 29, d));
  EXPECT_FALSE(EncodeDate(1900, 2, 29, d));
  EXPECT_FALSE(EncodeDate(2001, 4, 31, d));
  EXPECT_FALSE(EncodeDate(0, 1, 1, d));
  EXPECT_FALSE(EncodeDate(10000, 1, 1, d));
  EXPECT_FALSE(EncodeDate(2001, 13, 1, d));
}

// The order comes from the order of d, M and y in the pattern. The separator is the punctuation
// between the fields, with the spaces in "d. M. yyyy" skipped. The current year is stored as
// given.
TEST(DateFormatFromPattern, Table) {
  TDateFormat f = DateFormatFromPattern("d.M.yyyy", 2026);
  EXPECT_EQ(f.Order, TDateOrder::DayMonthYear);
  EXPECT_EQ(f.Separator, '.');
  EXPECT_EQ(f.CurrentYear, 2026);
  f = DateFormatFromPattern("M/d/yyyy", 2026);
  EXPECT_EQ(f.Order, TDateOrder::MonthDayYear);
  EXPECT_EQ(f.Separator, '/');
  f = DateFormatFromPattern("yyyy-MM-dd", 2026);
  EXPECT_EQ(f.Order, TDateOrder::YearMonthDay);
  EXPECT_EQ(f.Separator, '-');
  f = DateFormatFromPattern("d. M. yyyy", 2026);
  EXPECT_EQ(f.Order, TDateOrder::DayMonthYear);
  EXPECT_EQ(f.Separator, '.');
}

// Up to three numbers are read in the format's order. A missing year is the format's current year,
// so "7.3" becomes 7 March 2026. With current year 2026, two-digit year 99 gives 1999 and 30 gives
// 2030. A malformed text, an invalid day, a wrong separator, a trailing character or a fourth
// field gives 0.0, the same value as day 0.
TEST(TextToDate, Table) {
  const TDateFormat czech{TDateOrder::DayMonthYear, '.', 2026};
  const TDateFormat us{TDateOrder::MonthDayYear, '/', 2026};
  const TDateFormat iso{TDateOrder::YearMonthDay, '-', 2026};
  // Expected values come from EncodeDate, so parsing is checked against the same day numbering.
  double march7 = 0, march7This = 0, y1999 = 0, y2030 = 0;
  ASSERT_TRUE(EncodeDate(2001, 3, 7, march7));
  ASSERT_TRUE(EncodeDate(2026, 3, 7, march7This));
  ASSERT_TRUE(EncodeDate(1999, 3, 7, y1999));
  ASSERT_TRUE(EncodeDate(2030, 3, 7, y2030));
  const struct {
    std::string text;
    const TDateFormat* format;
    double expected;
  } cases[] = {
      {"7.3.2001", &czech, march7},  {"07.03.2001", &czech, march7},
      {"7. 3. 2001", &czech, march7}, {"3/7/2001", &us, march7},
      {"2001-03-07", &iso, march7},  {"7.3", &czech, march7This},
      {"7.3.99", &czech, y1999},     {"7.3.30", &czech, y2030},
      {"", &czech, 0.0},             {"31.2.2001", &czech, 0.0},
      {"7.3.2001x", &czech, 0.0},    {"7/3/2001", &czech, 0.0},
      {"7", &czech, 0.0},            {"7.3.2001.1", &czech, 0.0},
      {"a.b.c", &czech, 0.0},        {"7.3.", &czech, 0.0},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToDate(c.text, *c.format), c.expected) << c.text;
}

// Times become fractions of a day: 12:00:00 is 0.5, one second is 1/86400, and digits after a
// point add fractions of a second. The format's markers may stand before or after the time and
// match in any case. With a marker, 12 AM is 0, 12 PM is 0.5, a lone hour such as "6 PM" is
// accepted and an hour above 12 is rejected. An hour of 24 or more, 60 minutes or seconds, a bare
// "6", an unknown suffix and empty text all give 0.0.
TEST(TextToTime, Table) {
  const TTimeFormat czech{':', "dop.", "odp."};
  const TTimeFormat english{':', "AM", "PM"};
  const struct {
    std::string text;
    const TTimeFormat* format;
    double expected;
  } cases[] = {
      {"12:00:00", &czech, 0.5},
      {"06:00", &czech, 0.25},
      {"18:00:00", &czech, 0.75},
      {"0:00:01", &czech, 1.0 / 86400},
      {"0:00:00.500", &czech, 0.5 / 86400},
      {"6:00 PM", &english, 0.75},
      {"12:00 AM", &english, 0.0},
      {"12:00 pm", &english, 0.5},
      {"odp. 6:00", &czech, 0.75},
      {"6 PM", &english, 0.75},
      {"", &czech, 0.0},
      {"24:00", &czech, 0.0},
      {"12:60", &czech, 0.0},
      {"12:00:60", &czech, 0.0},
      {"13:00 PM", &english, 0.0},
      {"6", &czech, 0.0},
      {"6:00 xx", &czech, 0.0},
      {"123:00", &czech, 0.0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(TextToTime(c.text, *c.format), c.expected) << c.text;
}

}  // namespace
