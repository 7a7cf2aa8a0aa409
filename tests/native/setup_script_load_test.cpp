// TSetup: the main section with its defaults and macros, the page switches, LoadSetup with
// a script and a package built byte by byte (each LoadFlags bit alone and together, a
// missing script or package), and the completion of the section records.
#include <gtest/gtest.h>

#include <string>

#include "setup/base/Error.h"
#include "setup/script/IniFile.h"
#include "setup/script/LoadReport.h"
#include "setup/script/Setup.h"
#include "setup_script_fixture.h"

namespace {

using fixture::PakBuilder;
using fixture::PakSection;
using fixture::WriteBytes;

// A script and a package in a private folder, with Windows on drive C:.
class LoadSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TStartupFacts facts;
    facts.WindowsDir = "C:\\WINDOWS";
    startup = StartupExpander(facts, &macros.registry);
  }
  // Script writes the text to SETUP.ISS in the private folder and returns that path. Each call
  // overwrites the same file, so a later call replaces the script that an earlier load read.
  std::string Script(const std::string& text) {
    WriteBytes(dir.File("SETUP.ISS"), text);
    return dir.File("SETUP.ISS");
  }
  // Package writes the built bytes to SETUP.PAK in the same way. LoadFlagsBits rewrites it once
  // for each case before loading.
  std::string Package(const PakBuilder& pak) {
    WriteBytes(dir.File("SETUP.PAK"), pak.Build());
    return dir.File("SETUP.PAK");
  }
  // Two section records that agree with kTwoSectionScript's Items=2.
  // AcceptedPackageCompletesSectionsAndPages reads each record as files count, type, the InstMust
  // flag, the InstInit flag and a size list. For example, {2, 0, 1, 0, {100, 200}} gives
  // FilesCount 2, Type 0, InstMust true, InstInit false and Size 300, the sum 100 + 200.
  static PakBuilder TwoSections() {
    PakBuilder pak;
    pak.sections = {{2, 0, 1, 0, {100, 200}}, {1, 0, 0, 1, {7}}};
    return pak;
  }

  fixture::TempDir dir;
  fixture::MacroScope macros;
  // Registry lookups go through macros.registry, so the values that InstallDirFromTheRegistry sets
  // are seen through this expander.
  TExpander startup;  // Windows on drive C:
  // A fresh TSetup for each test; LoadFlagsBits and UnreadableHeaderIsBitTwoOnly make their own
  // for each case instead.
  TSetup setup;
};

// The script's Item1Type=8 and Item1FilesCount=99 differ on purpose from TwoSections' type 0 and 2
// files. A check can then tell whether the script or the package supplied a value.
const char kTwoSectionScript[] =
    "[Parvane]\r\nTitle=Example\r\n"
    "[Sections]\r\nItems=2\r\nItem1Name=Main\r\nItem1szDir=<InstallDir>\r\nItem1Type=8\r\n"
    "Item1FilesCount=99\r\nItem2Name=Extras\r\nItem2szDir=<InstallDir>\\Extras\r\n";

// A default-built TSetup has empty strings, zeros, false switches and empty lists. The one
// exception is PackageHead.ReadFailed, which starts true.
TEST_F(LoadSetupTest, NewObjectIsEmpty) {
  EXPECT_EQ(setup.Params.Title, "");
  EXPECT_EQ(setup.Params.ScreenType, 0);
  EXPECT_FALSE(setup.Params.ViewTitle);
  EXPECT_FALSE(setup.Params.BackUpFiles);
  EXPECT_EQ(setup.Params.LoadFlags, 0);
  EXPECT_TRUE(setup.Params.PackageHead.ReadFailed);  // a fresh header record: not read
  for (bool page : setup.Pages) EXPECT_FALSE(page);
  EXPECT_EQ(setup.Sections.Count(), 0);
  EXPECT_EQ(setup.Groups.GroupName(), "");
}

// The section asked for is absent because only [Other] exists, yet ReadMainSection still returns
// true and fills every default. InstallDir comes from the default szDir:
// <ProgramFilesDir>\<AppTitle> becomes C:\Program Files\Application title not defined.
TEST_F(LoadSetupTest, MainSectionDefaults) {
  TIniFile ini;
  ini.Parse("[Other]\nTitle=not this one\n");
  ASSERT_TRUE(setup.ReadMainSection(ini, "Parvane", startup, &macros.registry));
  const TParamInstall& p = setup.Params;
  EXPECT_EQ(p.Title, "Application title not defined");
  EXPECT_EQ(p.AppName, "Application name not defined");
  EXPECT_EQ(p.Company, "Company not defined");
  EXPECT_EQ(p.Version, "Version not defined");
  EXPECT_EQ(p.szDir, "<ProgramFilesDir>\\<AppTitle>");
  EXPECT_EQ(p.szDirReg + p.InformationTxt + p.SoftwareLicenseTxt + p.WelcomeImage + p.GroundImage +
                p.Temp + p.TempDir,
            "");
  EXPECT_EQ(p.ScreenType, 1);
  EXPECT_EQ(p.GroundType, 1);
  EXPECT_EQ(p.ViewType, 1);
  EXPECT_EQ(p.Color1R + p.Color1G + p.Color1B + p.Color2R + p.Color2G + p.Color2B, 0);
  EXPECT_TRUE(p.ViewTitle);
  EXPECT_EQ(p.LangInit, 1);
  EXPECT_TRUE(p.Restart);
  EXPECT_TRUE(p.BackUpFiles);
  EXPECT_EQ(setup.Macros.Value(TMacro::AppTitle), "Application title not defined");
  EXPECT_EQ(setup.Macros.Value(TMacro::AppName), "Application name not defined");
  EXPECT_EQ(setup.Macros.Value(TMacro::Company), "Company not defined");
  EXPECT_EQ(setup.Macros.Value(TMacro::Version), "Version not defined");
  EXPECT_EQ(setup.Macros.Value(TMacro::InstallDir), "C:\\Program Files\\Application title not defined");
}

// The script spells the section [parvane] while the reader asks for "Parvane", so the section name
// matches regardless of case.
TEST_F(LoadSetupTest, MainSectionValues) {
  TIniFile ini;
  ini.Parse("[parvane]\nTitle=Example\nAppName=App\nCompany=Firm\nVersion=1.2\n"
            "szDir=<WinDisk>\\<AppName>\\<Version>\nInformationTxt=info.txt\n"
            "SoftwareLicenseTxt=lic.txt\nWelcomeImage=w.jpg\nGroundImage=g.jpg\n"
            "ScreenType=258\nGroundType=2\nViewType=4\nColor1R=255\nColor1G=$80\nColor1B=0x10\n"
            "Color2R=1\nColor2G=2\nColor2B=-1\nViewTitle=0\nLangInit=3\nRestart=0\n"
            "Temp=t\nTempDir=td\nBackUpFiles=0\n");
  ASSERT_TRUE(setup.ReadMainSection(ini, "Parvane", startup, &macros.registry));
  const TParamInstall& p = setup.Params;
  EXPECT_EQ(p.Title, "Example");
  // The number forms are parsed as shown: $80 gives 128 and 0x10 gives 16. Values are cut to their
  // low 8 bits, so -1 gives 255 and 258 gives 2.
  EXPECT_EQ(p.ScreenType, 2);  // 258: low 8 bits
  EXPECT_EQ(p.GroundType, 2);
  EXPECT_EQ(p.ViewType, 4);
  EXPECT_EQ(p.Color1R, 255);
  EXPECT_EQ(p.Color1G, 128);
  EXPECT_EQ(p.Color1B, 16);
  EXPECT_EQ(p.Color2B, 255);
  EXPECT_FALSE(p.ViewTitle);
  EXPECT_EQ(p.LangInit, 3);
  EXPECT_FALSE(p.Restart);
  EXPECT_TRUE(p.BackUpFiles);  // no key: always true after reading
  EXPECT_EQ(p.InformationTxt, "info.txt");
  EXPECT_EQ(p.SoftwareLicenseTxt, "lic.txt");
  EXPECT_EQ(p.WelcomeImage, "w.jpg");
  EXPECT_EQ(p.GroundImage, "g.jpg");
  EXPECT_EQ(p.Temp, "t");
  EXPECT_EQ(p.TempDir, "td");
  EXPECT_EQ(setup.Macros.Value(TMacro::InstallDir), "C:\\App\\1.2");
}

// The registry value is stored with an upper-case key and name, and the lookups use mixed case. A
// value that is found is used verbatim, leaving <WinDir> unexpanded. A missing value or an empty
// szDirReg falls back to the expanded szDir. A path without the REGISTRY: prefix is used as it
// stands.
TEST_F(LoadSetupTest, InstallDirFromTheRegistry) {
  macros.registry.Set(TRegRoot::LocalMachine, "SOFTWARE\\EXAMPLE", "PATH", "E:\\Kept\\<WinDir>");
  struct Case {
    const char* szDirReg;
    const char* expected;
  };
  const Case cases[] = {
      {"REGISTRY:HKEY_LOCAL_MACHINE\\Software\\Example;Path", "E:\\Kept\\<WinDir>"},  // not expanded
      {"REGISTRY:HKEY_LOCAL_MACHINE\\Software\\Example;Missing", "C:\\Example\\Default"},
      {"D:\\Apps\\Example", "D:\\Apps\\Example"},
      {"", "C:\\Example\\Default"},
  };
  for (const Case& c : cases) {
    TIniFile ini;
    ini.Parse(std::string("[Parvane]\nTitle=Example\nszDir=<WinDisk>\\<AppTitle>\\Default\nszDirReg=") +
              c.szDirReg + "\n");
    // The return value is ignored and one setup is reused on every pass, so each check sees only
    // that pass's InstallDir.
    setup.ReadMainSection(ini, "Parvane", startup, &macros.registry);
    EXPECT_EQ(setup.Macros.Value(TMacro::InstallDir), c.expected) << c.szDirReg;
  }
}

// With the script missing, LoadSetup returns false before any reader runs. The preset title and
// page 20 survive, and no macro is set.
TEST_F(LoadSetupTest, ReadersOnAMissingScriptChangeNothing) {
  setup.Params.Title = "kept";
  setup.Pages[20] = true;
  EXPECT_FALSE(setup.LoadSetup(dir.File("none.iss"), Package(TwoSections()), startup, &macros.registry));
  EXPECT_EQ(setup.Params.Title, "kept");
  EXPECT_TRUE(setup.Pages[20]);
  EXPECT_EQ(setup.Macros.Value(TMacro::AppTitle), "");
}

TEST_F(LoadSetupTest, ReadDialogsFromAPath) {
  std::string script = Script("[Dialogs]\r\nWelcome_Image=1\r\nwelcome_messages=1\r\n"
                              "Software_License_Agreement=1\r\nReadme_Information=1\r\n"
                              "Choose_Destination_Location=0\r\nChoose_BDE_Destination_Location=1\r\n"
                              "Setup_Type=1\r\nCustom_Setup=1\r\nSelect_Program_Folder=1\r\n"
                              "Start_Copying_Files=0\r\nProgress_Indicator=1\r\nSetup_Complete=TRUE\r\n");
  TIniFile ini;
  // The key lookup ignores case, as welcome_messages shows.
  ASSERT_EQ(ini.Load(script), IniStatus::kOk);
  ASSERT_TRUE(setup.ReadDialogs(ini, "Dialogs"));
  std::string on;
  // Only codes 1 to 140 are scanned. Each key set to 1 turns its code on, and the keys set to 0
  // leave theirs off.
  for (int code = 1; code <= 140; ++code)
    if (setup.Pages[code]) on += std::to_string(code) + " ";
  // As read: Setup_Complete=TRUE is malformed and gives false; nothing is derived yet.
  EXPECT_EQ(on, "10 20 30 40 80 90 100 110 130 ");
  // ClearSetup switches every page off, including those that ReadDialogs set.
  setup.ClearSetup();
  for (bool page : setup.Pages) EXPECT_FALSE(page);
}

// Once the package is accepted, pages 70, 115 and 120 come on without keys in the script. Page 10
// keeps Welcome_Image, and page 90 follows Setup_Type.
TEST_F(LoadSetupTest, AcceptedPackageCompletesSectionsAndPages) {
  std::string script = Script(std::string(kTwoSectionScript) +
                              "[Dialogs]\r\nSetup_Type=1\r\nCustom_Setup=1\r\nWelcome_Image=1\r\n"
                              "Choose_BDE_Destination_Location=0\r\n");
  PakBuilder pak;
  pak.sections = {{2, 0, 1, 0, {100, 200}}, {1, 8, 0, 1, {7}}};  // the package says: section 2 is type 8
  std::string package = Package(pak);

  ASSERT_TRUE(setup.LoadSetup(script, package, startup, &macros.registry));
  EXPECT_EQ(setup.Params.LoadFlags, 0);
  EXPECT_EQ(setup.Params.PackageHead.Identifier, "PAK");
  EXPECT_EQ(setup.Params.PackageHead.SectionCount, 2);

  EXPECT_TRUE(setup.Pages[10]);
  EXPECT_TRUE(setup.Pages[70]);
  EXPECT_TRUE(setup.Pages[115]);
  EXPECT_TRUE(setup.Pages[120]);
  EXPECT_TRUE(setup.Pages[90]);
  EXPECT_FALSE(setup.Pages[100]);  // Setup_Type on: no custom page
  EXPECT_TRUE(setup.Pages[80]);    // a type-8 section exists, whatever the key said

  // The package wins over the script for count, type and the two flags.
  TSectionItem main = setup.Sections.Get(0);
  EXPECT_EQ(main.Name, "Main");
  // Two files and Size 300 (100 + 200) come from the package record, not from the script's 99.
  // DiskSize is left at 0.
  EXPECT_EQ(main.FilesCount, 2);
  EXPECT_EQ(main.Type, 0);
  EXPECT_TRUE(main.InstMust);
  EXPECT_FALSE(main.InstInit);
  EXPECT_EQ(main.Size, 300);
  EXPECT_EQ(main.DiskSize, 0);
  TSectionItem extras = setup.Sections.Get(1);
  EXPECT_EQ(extras.Type, 8);
  EXPECT_EQ(extras.FilesCount, 1);
  EXPECT_TRUE(extras.InstInit);
  EXPECT_EQ(extras.Size, 7);
  // The folder comes from the type-8 section's szDir, <InstallDir>\Extras. Here InstallDir is the
  // default <ProgramFilesDir>\<AppTitle>, with Title=Example.
  EXPECT_EQ(setup.Macros.Value(TMacro::BDEInstallDir), "C:\\Program Files\\Example\\Extras");
}

// This is the reverse of the accepted case: the key asks for page 80, but no package section has
// type 8. The page stays off and no folder is set.
TEST_F(LoadSetupTest, PageEightyFollowsThePackageNotTheKey) {
  std::string script = Script(std::string(kTwoSectionScript) +
                              "[Dialogs]\r\nChoose_BDE_Destination_Location=1\r\nCustom_Setup=1\r\n");
  // The script says Item1Type=8; the package says 0 for both.
  ASSERT_TRUE(setup.LoadSetup(script, Package(TwoSections()), startup, &macros.registry));
  EXPECT_FALSE(setup.Pages[80]);
  EXPECT_TRUE(setup.Pages[100]);  // Setup_Type off: Custom_Setup as read
  EXPECT_EQ(setup.Sections.Get(0).Type, 0);
  EXPECT_EQ(setup.Macros.Value(TMacro::BDEInstallDir), "");
}

// Both package sections are type 8, and the folder comes from the second, Extras, not from Main.
TEST_F(LoadSetupTest, LastDatabaseSectionSetsTheFolder) {
  std::string script = Script(std::string(kTwoSectionScript));
  PakBuilder pak;
  pak.sections = {{0, 8, 0, 0, {}}, {0, 8, 0, 0, {}}};
  ASSERT_TRUE(setup.LoadSetup(script, Package(pak), startup, &macros.registry));
  EXPECT_EQ(setup.Macros.Value(TMacro::BDEInstallDir), "C:\\Program Files\\Example\\Extras");
}

// Each acceptance rule broken alone, then several together.
TEST_F(LoadSetupTest, LoadFlagsBits) {
  struct Case {
    const char* what;
    void (*breakIt)(PakBuilder&);
    uint8_t expected;
  };
  // The identifier check is case sensitive, so "pak" fails. The rejected version 3.1.4 sits among
  // accepted ones, so the version rule is not a simple bound. A section count of 3 or of 0 against
  // the script's two sections is flagged as not compatible.
  const Case cases[] = {
      {"intact", [](PakBuilder&) {}, 0},
      {"identifier", [](PakBuilder& p) { p.identifier = "PAX"; }, kLoadBadIdentifier},
      {"identifier in lower case", [](PakBuilder& p) { p.identifier = "pak"; }, kLoadBadIdentifier},
      {"checksum", [](PakBuilder& p) { p.checksumDelta = 1; }, kLoadBadChecksum},
      {"version 3.1.4", [](PakBuilder& p) { p.version[0] = 3, p.version[1] = 1, p.version[2] = 4; }, kLoadBadVersion},
      {"version 2.7.9 is accepted", [](PakBuilder& p) { p.version[0] = 2, p.version[1] = 7, p.version[2] = 9; }, 0},
      {"version 5.0.1 is accepted", [](PakBuilder& p) { p.version[0] = 5, p.version[1] = 0, p.version[2] = 1; }, 0},
      {"version 1.0.5 is accepted", [](PakBuilder& p) { p.version[0] = 1, p.version[1] = 0, p.version[2] = 5; }, 0},
      {"three sections for two", [](PakBuilder& p) { p.sectionCount = 3; }, kLoadNotCompatible},
      {"identifier and count",
       [](PakBuilder& p) {
         p.identifier = "XYZ";
         p.sectionCount = 3;
       },
       kLoadBadIdentifier | kLoadNotCompatible},
      {"all four",
       [](PakBuilder& p) {
         p.identifier = "ZIP";
         p.checksumDelta = 5;
         p.version[0] = 9, p.version[1] = 9, p.version[2] = 9;
         p.sectionCount = 0;
       },
       kLoadBadIdentifier | kLoadBadChecksum | kLoadBadVersion | kLoadNotCompatible},
  };
  const std::string script = Script(kTwoSectionScript);
  for (const Case& c : cases) {
    PakBuilder pak = TwoSections();
    c.breakIt(pak);
    // A new TSetup for each case keeps one case's flags and records out of the next. LoadSetup's
    // result is true exactly when no flag is set.
    TSetup s;
    EXPECT_EQ(s.LoadSetup(script, Package(pak), startup, &macros.registry), c.expected == 0) << c.what;
    EXPECT_EQ(s.Params.LoadFlags, c.expected) << c.what;
    // After a rejection the sections keep the script's FilesCount 99 and Type 8 and an unfilled
    // Size of 0. Pages 70 and 115 are not derived.
    if (c.expected != 0) {
      // Nothing derived, nothing completed: the records keep the script's values.
      EXPECT_FALSE(s.Pages[70]) << c.what;
      EXPECT_FALSE(s.Pages[115]) << c.what;
      EXPECT_EQ(s.Sections.Get(0).FilesCount, 99) << c.what;
      EXPECT_EQ(s.Sections.Get(0).Type, 8) << c.what;
      EXPECT_EQ(s.Sections.Get(0).Size, 0) << c.what;
    }
  }
}

// A header cut to 0, 10 or 55 bytes sets kLoadHeadUnreadable alone, never the identifier,
// checksum, version or count bits. ReadFailed stays true.
TEST_F(LoadSetupTest, UnreadableHeaderIsBitTwoOnly) {
  const std::string script = Script(kTwoSectionScript);
  for (size_t length : {0u, 10u, 55u}) {
    WriteBytes(dir.File("SETUP.PAK"), PakBuilder().Build().substr(0, length));
    TSetup s;
    EXPECT_FALSE(s.LoadSetup(script, dir.File("SETUP.PAK"), startup, &macros.registry));
    EXPECT_EQ(s.Params.LoadFlags, kLoadHeadUnreadable) << length;
    EXPECT_TRUE(s.Params.PackageHead.ReadFailed);
  }
}

// kLoadMissingFile for the script comes before any clearing. The extra section record and page 70
// that were put in by hand are still there.
TEST_F(LoadSetupTest, MissingScript) {
  setup.Params.Title = "kept";
  setup.Sections.Add(TSectionItem());
  setup.Pages[70] = true;
  EXPECT_FALSE(setup.LoadSetup(dir.File("none.iss"), Package(TwoSections()), startup, &macros.registry));
  EXPECT_EQ(setup.Params.LoadFlags, kLoadMissingFile);
  EXPECT_EQ(setup.Params.Title, "kept");
  EXPECT_EQ(setup.Sections.Count(), 1);
  EXPECT_TRUE(setup.Pages[70]);
}

// A missing package also gives kLoadMissingFile, but here the readers have already run. Script
// values are present while nothing is derived and the old header copy is not overwritten.
TEST_F(LoadSetupTest, MissingPackage) {
  std::string script = Script(std::string(kTwoSectionScript) + "[Dialogs]\r\nSetup_Type=1\r\nCustom_Setup=1\r\n"
                              "[Register]\r\nRegs=1\r\nReg1Key=K\r\n");
  setup.Params.PackageHead.Identifier = "old";
  EXPECT_FALSE(setup.LoadSetup(script, dir.File("none.pak"), startup, &macros.registry));
  EXPECT_EQ(setup.Params.LoadFlags, kLoadMissingFile);
  // Every section was read, nothing derived, the header copy kept.
  EXPECT_EQ(setup.Params.Title, "Example");
  EXPECT_EQ(setup.Sections.Count(), 2);
  EXPECT_EQ(setup.Regs.Count(), 1);
  EXPECT_TRUE(setup.Pages[100]);
  EXPECT_FALSE(setup.Pages[70]);
  EXPECT_EQ(setup.Sections.Get(0).FilesCount, 99);
  EXPECT_EQ(setup.Params.PackageHead.Identifier, "old");
}

// Each list takes its size from its own section's count key (Regs, Items or Runs), even when no
// item keys follow. There is no [Sections] section, and a builder with no sections set is still
// accepted.
TEST_F(LoadSetupTest, EveryListFromItsSection) {
  std::string script = Script(
      "[Parvane]\r\nTitle=T\r\n"
      "[Register]\r\nRegs=1\r\nReg1Key=R\r\n"
      "[BDE Register]\r\nRegs=2\r\n"
      "[UnInstall Register]\r\nRegs=3\r\n"
      "[UserScript Register]\r\nRegs=4\r\n"
      "[Program Manager]\r\nGroupName=G\r\nItems=5\r\n"
      "[ShortCuts]\r\nItems=6\r\n"
      "[Associate]\r\nItems=7\r\n"
      "[Last Running]\r\nRuns=8\r\n");
  PakBuilder pak;
  ASSERT_TRUE(setup.LoadSetup(script, Package(pak), startup, &macros.registry));
  EXPECT_EQ(setup.Regs.Count(), 1);
  EXPECT_EQ(setup.RegsBDE.Count(), 2);
  EXPECT_EQ(setup.RegsInstall.Count(), 3);
  EXPECT_EQ(setup.RegsUserScript.Count(), 4);
  EXPECT_EQ(setup.Groups.Count(), 5);
  EXPECT_EQ(setup.Groups.GroupName(), "G");
  EXPECT_EQ(setup.ShortCuts.Count(), 6);
  EXPECT_EQ(setup.Associates.Count(), 7);
  EXPECT_EQ(setup.Runs.Count(), 8);
  EXPECT_EQ(setup.Sections.Count(), 0);

  // A second load starts from empty lists.
  std::string second = Script("[Parvane]\r\nTitle=Second\r\n");
  ASSERT_TRUE(setup.LoadSetup(second, Package(pak), startup, &macros.registry));
  EXPECT_EQ(setup.Params.Title, "Second");
  EXPECT_EQ(setup.Regs.Count(), 0);
  EXPECT_EQ(setup.Groups.GroupName(), "<AppTitle>");
  EXPECT_EQ(setup.Runs.Count(), 0);
}

// ClearSetup empties the lists, the group name and the switches, but leaves Params as they were.
TEST_F(LoadSetupTest, ClearSetupKeepsParams) {
  setup.Params.Title = "kept";
  setup.Regs.Add(TRegItem());
  setup.Groups.SetGroupName("G");
  setup.Sections.Add(TSectionItem());
  setup.Pages[140] = true;
  setup.ClearSetup();
  EXPECT_EQ(setup.Params.Title, "kept");
  EXPECT_EQ(setup.Regs.Count(), 0);
  EXPECT_EQ(setup.Sections.Count(), 0);
  EXPECT_EQ(setup.Groups.GroupName(), "");
  EXPECT_FALSE(setup.Pages[140]);
}

TEST_F(LoadSetupTest, DamagedDirectoryReachesTheCallerAndLeavesNothingChecked) {
  std::string script = Script(kTwoSectionScript);
  // An intact header that counts two sections, cut off inside the section directory.
  std::string bytes = TwoSections().Build().substr(0, 58);
  WriteBytes(dir.File("SETUP.PAK"), bytes);
  // The error escapes LoadSetup as TSetupError rather than becoming a flag, and LoadFlags is left
  // at kLoadMissingFile.
  EXPECT_THROW(setup.LoadSetup(script, dir.File("SETUP.PAK"), startup, &macros.registry), TSetupError);
  EXPECT_EQ(setup.Params.LoadFlags, kLoadMissingFile);
}

}  // namespace
