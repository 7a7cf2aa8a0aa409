// The start-up error texts, byte for byte (Windows-1250, bare carriage returns).
#include "setup/script/LoadReport.h"

#include <gtest/gtest.h>

namespace {

// Both paths are only spliced into the expected text, so neither has to exist.
const std::string kScript = "C:\\SETS\\EXAMPLE\\SETUP.ISS";
const std::string kPackage = "C:\\SETS\\EXAMPLE\\SETUP.PAK";

TEST(LoadReport, EachBitAlone) {
  struct Case {
    uint8_t flags;
    std::string expected;
  };
  // The literal is split after \xED because a hex escape would otherwise also swallow the
  // following 'd'.
  const Case cases[] = {
      {1, "File identifier corrupt:\r\x8Apatn\xFD identifik\xE1tor souboru:\r" + kPackage + "\r\r"},
      {2, "File head can't loaded:\rNemohu na\xE8\xEDst hlavi\xE8ku souboru:\r" + kPackage + "\r\r"},
      {4, "File head not correct:\rPo\x9Akozena hlavi\xE8ka souboru:\r" + kPackage + "\r\r"},
      {16, "File version incorrect:\rNeodpov\xED" "d\xE1 verze souboru:\r" + kPackage + "\r\r"},
      {32, "Files not compatible:\rNeodpov\xED" "d\xE1 slu\xE8itelnost soubor\xF9:\r" + kScript + "\r" +
               kPackage},
  };
  // The flag is streamed as int because a uint8_t would print as a character.
  for (const Case& c : cases) EXPECT_EQ(LoadFlagsMessage(c.flags, kScript, kPackage), c.expected) << int(c.flags);
}

TEST(LoadReport, BlocksFollowInFixedOrderAndOnlyTheLastHasNoBreak) {
  std::string text = LoadFlagsMessage(1 | 32, kScript, kPackage);
  // With bits 1 and 32 the text is exactly the two single-bit texts joined, so no separator is
  // added between blocks.
  EXPECT_EQ(text, LoadFlagsMessage(1, kScript, kPackage) + LoadFlagsMessage(32, kScript, kPackage));
  std::string all = LoadFlagsMessage(1 | 2 | 4 | 16 | 32, kScript, kPackage);
  EXPECT_LT(all.find("identifier"), all.find("head can't"));
  EXPECT_LT(all.find("head can't"), all.find("not correct"));
  EXPECT_LT(all.find("not correct"), all.find("version"));
  EXPECT_LT(all.find("version"), all.find("compatible"));
  // Block 32 comes last and ends with "\r" plus the package path and no trailing break.
  EXPECT_EQ(all.substr(all.size() - kPackage.size() - 1), "\r" + kPackage);
  // Line breaks are bare carriage returns only.
  EXPECT_EQ(all.find('\n'), std::string::npos);
}

TEST(LoadReport, NoMessageForMissingFileBitOrNone) {
  EXPECT_EQ(LoadFlagsMessage(0, kScript, kPackage), "");
  // Bit 128 on its own gives empty text, just like 0.
  EXPECT_EQ(LoadFlagsMessage(128, kScript, kPackage), "");
}

TEST(LoadReport, FileNotFound) {
  // Unlike the load blocks, the header is followed by two carriage returns.
  EXPECT_EQ(FileNotFoundMessage("C:\\X\\Language.dll"), "File not found:\r\rC:\\X\\Language.dll");
}

}  // namespace
