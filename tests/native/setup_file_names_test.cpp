// The names that may be created and renamed by their bare names inside a folder held open.
#include <gtest/gtest.h>

#include <string>

#include "setup/base/FileNames.h"

namespace {

// Rejected names are ones the system would rewrite or refuse. Causes are a trailing dot or blank,
// a separator, a stream colon, a wildcard, quote, angle bracket, bar or control code, or a length
// of 0 or over 255. A device name such as CON, NUL or COM1 is rejected too, with any extension and
// even before a blank. Names that only resemble devices, like "console", "COM10" and "LPT", pass.
TEST(LiteralFileName, TakesOnlyNamesTheSystemDoesNotRewrite) {
  struct Case {
    std::string name;
    bool literal;
  };
  const Case cases[] = {
      {"Svatky.exe", true},
      {"~IVI_Svatky.exe", true},
      {"readme", true},
      {" leading blank.txt", true},
      {".profile", true},
      {"a..b", true},
      {"\xe8" "e\xb9tina.txt", true},  // Windows-1250 letters
      {"CONFIG.SYS", true},
      {"console", true},
      {"COM10", true},
      {"LPT", true},
      {std::string(255, 'a'), true},
      {"", false},
      {std::string(256, 'a'), false},
      {".", false},
      {"..", false},
      {"name.", false},
      {"name ", false},
      {"name. .", false},
      {"dir\\name", false},
      {"dir/name", false},
      {"name:stream", false},
      {"a*b", false},
      {"a?b", false},
      {"a\"b", false},
      {"a<b", false},
      {"a>b", false},
      {"a|b", false},
      {"tab\there", false},
      {std::string("nul\0x", 5), false},
      {"CON", false},
      {"con", false},
      {"Nul.txt", false},
      {"aux .log", false},
      {"prn.a.b", false},
      {"COM1", false},
      {"lpt9.dat", false},
      {"COM\xb9", false},
      {"CONIN$", false},
      {"conout$.txt", false},
  };
  // Each row's name is streamed so a failure shows which one broke.
  for (const Case& c : cases) EXPECT_EQ(IsLiteralFileName(c.name), c.literal) << c.name;
}

}  // namespace
