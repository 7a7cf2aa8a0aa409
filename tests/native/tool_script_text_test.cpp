// The script as the build hands it to setup: UTF-8 scripts (with or without the mark) become
// the same Windows-1250 bytes as the script written in Windows-1250, which is taken byte for
// byte; a character Windows-1250 lacks is named with its line and column. The uninstaller's
// registration is added to the author's [UnInstall Register] (or a section of its own), and
// setup's own reader gives back the commands with their quotes.
#include <gtest/gtest.h>

#include <string>

#include "setup/script/IniFile.h"
#include "tools/parvane/ScriptText.h"

namespace {

using namespace parvane;

// "[Parvane]\nTitle=Kalendář svátků\n" in Windows-1250 and in UTF-8.
const std::string k1250 = "[Parvane]\r\nTitle=Kalend\xE1\xF8 sv\xE1tk\xF9\r\n";
const std::string kUtf8 = "[Parvane]\r\nTitle=Kalend\xC3\xA1\xC5\x99 sv\xC3\xA1tk\xC5\xAF\r\n";

TEST(ScriptText, TheSameScriptInEveryEncodingGivesTheSameBytes) {
  const struct {
    const char* name;
    std::string bytes;
    bool from_utf8;
  } cases[] = {
      {"Windows-1250", k1250, false},
      {"UTF-8", kUtf8, true},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + kUtf8, true},
  };
  for (const auto& c : cases) {
    ScriptText text;
    const ToolStatus st = DecodeScript(c.bytes, "setup.iss", &text);
    ASSERT_TRUE(st.ok) << c.name << ": " << st.message;
    EXPECT_EQ(text.cp1250, k1250) << c.name;
    EXPECT_EQ(text.from_utf8, c.from_utf8) << c.name;
  }
}

TEST(ScriptText, AsciiAndWindows1250ScriptsAreTakenByteForByte) {
  for (const std::string& bytes : {std::string("[Parvane]\nTitle=Plain\n"), k1250,
                                   std::string("Title=\xC3\x28 not UTF-8\n")}) {
    ScriptText text;
    ASSERT_TRUE(DecodeScript(bytes, "setup.iss", &text).ok);
    EXPECT_EQ(text.cp1250, bytes);
    EXPECT_FALSE(text.from_utf8);
  }
}

TEST(ScriptText, ACharacterWindows1250LacksIsNamedWithItsLineAndColumn) {
  const struct {
    std::string bytes;
    std::string where;
  } cases[] = {
      // A euro sign is there; a snowman (U+2603) is not.
      {"[Parvane]\r\nTitle=\xE2\x82\xAC \xE2\x98\x83\r\n", "setup.iss:2:9: "},
      {"[Parvane]\nTitle=\xC3\xA1\n\nCompany=\xE4\xB8\xAD\n", "setup.iss:4:9: "},
      {"\xEF\xBB\xBF\xE2\x98\x83", "setup.iss:1:1: "},
      {"[Parvane]\rA=\xC3\xA1\rB=\xF0\x9F\x98\x80", "setup.iss:3:3: "},
  };
  for (const auto& c : cases) {
    ScriptText text;
    const ToolStatus st = DecodeScript(c.bytes, "setup.iss", &text);
    ASSERT_FALSE(st.ok) << c.where;
    EXPECT_EQ(st.message.rfind(c.where, 0), 0u) << st.message;
    EXPECT_NE(st.message.find("Windows-1250"), std::string::npos) << st.message;
  }
  ScriptText text;
  const ToolStatus st = DecodeScript("\xEF\xBB\xBFTitle=\xC3\x28", "setup.iss", &text);
  ASSERT_FALSE(st.ok);
  EXPECT_EQ(st.message, "setup.iss:1:7: the script starts with a UTF-8 mark but this is not UTF-8");
}

// What setup reads from the registration section.
std::string Read(const std::string& script, const std::string& key) {
  TIniFile ini;
  ini.Parse(script);
  return ini.ReadString("UnInstall Register", key, "(missing)");
}

TEST(ScriptText, TheRegistrationJoinsTheAuthorsSection) {
  const std::string script =
      "[Parvane]\r\nTitle=T\r\n\r\n[UnInstall Register]\r\nRegs=1\r\nReg1Key=HKEY_CURRENT_USER\\X\r\n"
      "Reg1ValueName=Mine\r\nReg1ValueData=1\r\nReg1ValueDataType=1\r\n\r\n[Last Running]\r\nRuns=0\r\n";
  UninstallEntry entry{"Product", "<InstallDir>\\Bin", 5000};
  const std::string out = AddUninstallRegistration(script, entry);
  EXPECT_EQ(Read(out, "Regs"), "11");
  EXPECT_EQ(Read(out, "Reg1ValueName"), "Mine");
  EXPECT_EQ(Read(out, "Reg2Key"), std::string(kUninstallRoot) + "Product");
  EXPECT_EQ(Read(out, "Reg2ValueName"), "DisplayName");
  EXPECT_EQ(Read(out, "Reg7ValueName"), "EstimatedSize");
  EXPECT_EQ(Read(out, "Reg7ValueData"), "5");
  EXPECT_EQ(Read(out, "Reg7ValueDataType"), "2");
  EXPECT_EQ(Read(out, "Reg8ValueName"), "UninstallString");
  EXPECT_EQ(Read(out, "Reg8ValueData"), "\"<InstallDir>\\Bin\\unsetup.exe\" \"<DelListFile>\"");
  EXPECT_EQ(Read(out, "Reg9ValueName"), "QuietUninstallString");
  EXPECT_EQ(Read(out, "Reg9ValueData"), "\"<InstallDir>\\Bin\\unsetup.exe\" /s \"<DelListFile>\"");
  EXPECT_EQ(Read(out, "Reg11ValueName"), "NoRepair");
  // Everything else stays as it was, the blank line before the next section too.
  EXPECT_NE(out.find("Reg11ValueDataType=2\r\n\r\n[Last Running]\r\nRuns=0\r\n"), std::string::npos) << out;
  EXPECT_EQ(out.rfind("[Parvane]\r\nTitle=T\r\n\r\n[UnInstall Register]\r\nRegs=11\r\nReg1Key=", 0), 0u) << out;
}

TEST(ScriptText, WithoutASectionOrACountTheRegistrationMakesThem) {
  UninstallEntry entry{"P", "", 0};
  const std::string appended = AddUninstallRegistration("[Parvane]\nTitle=T", entry);
  EXPECT_EQ(appended.rfind("[Parvane]\nTitle=T\n\n[UnInstall Register]\nRegs=10\n", 0), 0u) << appended;
  EXPECT_EQ(appended.find('\r'), std::string::npos);
  EXPECT_EQ(Read(appended, "Reg1ValueData"), "<AppTitle>");
  EXPECT_EQ(Read(appended, "Reg7ValueData"), "\"<InstallDir>\\unsetup.exe\" \"<DelListFile>\"");

  const std::string uncounted = AddUninstallRegistration("[UnInstall Register]\n[Dialogs]\n", entry);
  EXPECT_EQ(uncounted.rfind("[UnInstall Register]\nRegs=10\n; ", 0), 0u) << uncounted;
  EXPECT_EQ(Read(uncounted, "Regs"), "10");
  EXPECT_NE(uncounted.find("Reg10ValueDataType=2\n[Dialogs]\n"), std::string::npos) << uncounted;
}

TEST(ScriptText, TheKeyFromTheTitleHasNoBackslash) {
  EXPECT_EQ(UninstallKeyFromTitle("A\\B 1.0"), "A B 1.0");
}

}  // namespace
