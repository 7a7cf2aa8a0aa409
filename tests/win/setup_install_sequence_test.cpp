// RunInstallation under wine64: every action in its order, and the complete uninstall log
// read back key by key — for a set that uses every log section, for a second installation
// into the same folder (DelList1.lst beside an untouched DelList.lst), for a set with file
// sections only, and for a damaged package that ends the sequence in the middle; and each
// step's empty list, which does nothing and writes no log.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <functional>

#include "setup/script/Macros.h"
#include "setup/script/Setup.h"
#include "setup/system/Associate_win.h"
#include "setup/system/Installation_win.h"
#include "setup/system/ProgramGroup_win.h"
#include "setup/system/Registry_win.h"
#include "setup/system/RunPrograms_win.h"
#include "setup/system/ShortCut_win.h"
#include "tests/win/setup_install_support.h"
#include "tests/win/setup_system_testutil.h"

namespace {

using namespace install_test;

// Every registry key the tests create lives below this path under HKEY_CURRENT_USER. SetUp and
// TearDown delete the whole tree so that each test starts without keys, which matters because keys
// that already exist are not logged.
const char kRegRoot[] = "Software\\ParvaneInstallSequenceTest";

// sub starts with a backslash. For example, Reg("\\Main", "Dir", v) names the key
// HKEY_CURRENT_USER\Software\ParvaneInstallSequenceTest\Main, which is the form the expected
// UnRegs values use.
TRegItem Reg(const std::string& sub, const std::string& name, const std::string& data) {
  return UserStringItem(kRegRoot + sub, name, data);
}

class InstallSequence : public testing::Test {
 protected:
  // COM stays initialized for the whole test and is released in TearDown. The start time is fixed
  // at 7 March 2001, 9:05, so the logs can expect exactly InstallDate "7.3.2001" and InstallTime
  // "9:5:0".
  void SetUp() override {
    CoInitialize(nullptr);
    dir_ = FreshFolder("sequence");
    prog_ = dir_ + "\\Prog";
    package_ = dir_ + "\\SETUP.PAK";
    // Removes the association's extension key and its type key left by an earlier run. Otherwise
    // the first installation would find a previous registration and log it in UnDetails.
    systest::DeleteKeyTree(HKEY_CURRENT_USER, kRegRoot);
    systest::DeleteKeyTree(HKEY_CLASSES_ROOT, ".ptst");
    systest::DeleteKeyTree(HKEY_CLASSES_ROOT, "ptst_auto_file");
    // <AppTitle> expands to this value, for example the group name and the Main\Title registry
    // value.
    setup_.Macros.Set(TMacro::AppTitle, "Ukázka");
    TSystemTime start;
    start.Year = 2001;
    start.Month = 3;
    start.Day = 7;
    start.Hour = 9;
    start.Minute = 5;
    setup_.Macros.SetStart(start);
    setup_.Params.Title = "Ukázka";
    choices_.InstallDir = prog_;
    // With backups on, the first installation logs empty UnFile…BackUp values. The second one logs
    // p\BackUp\name for each file it replaces.
    choices_.BackUpFiles = true;
  }
  // Undoes what the tests registered so that later tests and later runs see the same registry.
  void TearDown() override {
    systest::DeleteKeyTree(HKEY_CURRENT_USER, kRegRoot);
    systest::DeleteKeyTree(HKEY_CLASSES_ROOT, ".ptst");
    systest::DeleteKeyTree(HKEY_CLASSES_ROOT, "ptst_auto_file");
    CoUninitialize();
  }

  // Describes a package section in the set. FilesCount and Size are derived from the same
  // PkSection that BuildPackage writes, so the set and the package agree. Selected decides whether
  // the file step installs the section.
  void AddSection(const std::string& szDir, uint8_t type, const PkSection& pk, bool selected) {
    TSectionItem s;
    s.Name = szDir;
    s.szDir = szDir;
    s.Type = type;
    s.FilesCount = static_cast<int32_t>(pk.files.size());
    for (const PkFile& f : pk.files) s.Size += static_cast<int32_t>(f.data.size());
    s.Selected = selected;
    setup_.Sections.Add(s);
  }

  // Five file sections of every kind (the database-engine one selected when bde is set),
  // registry entries in all four lists, a group, a shortcut and an association.
  void FullSet(bool bde) {
    // The section order here is both the record order in the package and the order in which files
    // are numbered in UnSections.
    const std::vector<PkSection> pk = {
        {kSectionOrdinary, {{"a.txt", "A"}, {"b.txt", "B"}}},
        {kSectionDatabase, {{"engine.dll", "E"}}},
        {kSectionUninstall, {{"Uninst.exe", "U"}}},
        {kSectionText, {{"conf.ini", "dir=<InstallDir>"}}},
        {kSectionUserScript, {{"user.js", "J"}}},
    };
    PutFile(package_, BuildPackage(pk));
    // Two sections share the App folder, so that folder appears only once in UnDir.
    AddSection("<InstallDir>\\App", kSectionOrdinary, pk[0], true);
    // The database section's files are logged in UnSectionsBDE, and RegsBDE is applied only when
    // this section is selected.
    AddSection("<InstallDir>\\Bde", kSectionDatabase, pk[1], bde);
    AddSection("<InstallDir>", kSectionUninstall, pk[2], true);
    AddSection("<InstallDir>\\App", kSectionText, pk[3], true);
    AddSection("<InstallDir>\\App\\Scripts", kSectionUserScript, pk[4], true);

    setup_.Regs.Add(Reg("\\Main", "Dir", "<InstallDir>"));
    // This is the same key as the previous item, so UnRegs counts Main once.
    setup_.Regs.Add(Reg("\\Main", "Title", "<AppTitle>"));  // same key: logged once
    setup_.Regs.Add(Reg("\\Main\\Sub", "", "x"));
    TRegItem existing;
    // The item has no value. The key already existed, so nothing about it is logged.
    existing.Key = "HKEY_CURRENT_USER\\Software";  // existed before: not logged
    setup_.Regs.Add(existing);
    setup_.RegsBDE.Add(Reg("\\Bde", "Path", "<InstallDir>\\Bde"));
    setup_.RegsInstall.Add(Reg("\\Uninstall", "Cmd", "<InstallDir>\\Uninst.exe"));
    setup_.RegsUserScript.Add(Reg("\\Scripts", "", "<InstallDir>\\App\\Scripts"));

    // This expands through the macros to "Ukázka", which is the expected UnGroupName.
    choices_.GroupName = "<AppTitle>";
    TGroupItem g;
    g.Name = "Ukázka";
    g.Path = "<InstallDir>\\App\\a.txt";
    setup_.Groups.Add(g);

    TShortCutItem link;
    link.Name = "Ukázka";
    // The path is two levels below the install folder. Both Links and Links\Sub are created and
    // logged by the first installation; a second installation finds them and logs UnDirs 0.
    link.Path = "<InstallDir>\\Links\\Sub";
    link.FileName = "<InstallDir>\\App\\a.txt";
    setup_.ShortCuts.Add(link);

    TAssociateItem assoc;
    // The extension is given without a dot, but it is logged as ".ptst" with the type key
    // "ptst_auto_file".
    assoc.Ext = "ptst";
    assoc.Desc = "Parvane test";
    assoc.Prg = "<InstallDir>\\App\\a.txt";
    setup_.Associates.Add(assoc);
  }

  std::string dir_, prog_, package_;
  // The installation sequence as the main window runs it.
  void Install(std::string& log) {
    // Only progress and the version question come from the test window. Everything else is
    // expanded from this fixture's setup and choices.
    TInstallEnv callbacks;
    window_.Connect(callbacks);
    // The records are copied at call time, so every AddSection must come before Install.
    choices_.Sections = setup_.Sections.Records();  // selected as the test added them
    // Returns the path of the log the sequence chose. A damaged package ends the call with
    // TSetupError, and then log is left unassigned.
    log = RunInstallation(setup_, choices_, ChoicesExpander(setup_.Macros, choices_), package_,
                          callbacks);
  }

  TSetup setup_;
  TChoices choices_;
  TestWindow window_;
};

TEST_F(InstallSequence, EverySectionKindInItsOrder) {
  FullSet(true);
  // <DelListFile> names the log the sequence chose (a value of an existing key: not logged).
  setup_.RegsInstall.Add(Reg("\\Uninstall", "Log", "<DelListFile>"));
  std::string log;
  Install(log);
  // The folder is fresh, so the first free name is DelList.lst.
  EXPECT_EQ(log, prog_ + "\\DelList.lst");
  // <DelListFile> was expanded to the same path that RunInstallation returned.
  EXPECT_EQ(systest::ReadStringValue(HKEY_CURRENT_USER, std::string(kRegRoot) + "\\Uninstall", "Log"), log);

  const std::string p = prog_, app = prog_ + "\\App";
  const std::string k = std::string("HKEY_CURRENT_USER\\") + kRegRoot;
  // UnDir has five folders including BackUp. UnSections numbers files 1 to 5 across every
  // non-database section, while engine.dll is counted separately in UnSectionsBDE. UnRegs has two
  // keys, because Main is logged once and the existing Software key not at all.
  const LogText expected = {
      {"UnParvane", {{"Title", "Ukázka"}, {"InstallDate", "7.3.2001"}, {"InstallTime", "9:5:0"}}},
      {"UnDir",
       {{"UnDirs", "5"}, {"UnDir1", p}, {"UnDir2", p + "\\BackUp"}, {"UnDir3", app},
        {"UnDir4", p + "\\Bde"}, {"UnDir5", app + "\\Scripts"}}},
      {"UnSections",
       {{"UnFiles", "5"},
        {"UnFile1Path", app + "\\a.txt"}, {"UnFile1BackUp", ""},
        {"UnFile2Path", app + "\\b.txt"}, {"UnFile2BackUp", ""},
        {"UnFile3Path", p + "\\Uninst.exe"}, {"UnFile3BackUp", ""},
        {"UnFile4Path", app + "\\conf.ini"}, {"UnFile4BackUp", ""},
        {"UnFile5Path", app + "\\Scripts\\user.js"}, {"UnFile5BackUp", ""}}},
      {"UnSectionsBDE", {{"UnFiles", "1"}, {"UnFile1Path", p + "\\Bde\\engine.dll"}, {"UnFile1BackUp", ""}}},
      {"UnRegs",
       {{"UnRegKeys", "2"}, {"UnReg1Key", k + "\\Main"}, {"UnReg2Key", k + "\\Main\\Sub"}}},
      {"UnRegsBDE", {{"UnRegKeys", "1"}, {"UnReg1Key", k + "\\Bde"}}},
      {"UnRegsInstall", {{"UnRegKeys", "1"}, {"UnReg1Key", k + "\\Uninstall"}}},
      {"UnRegsUserScript", {{"UnRegKeys", "1"}, {"UnReg1Key", k + "\\Scripts"}}},
      {"UnGroups", {{"UnGroupName", "Ukázka"}}},
      {"UnShortCuts",
       {{"UnFiles", "1"}, {"UnDirs", "2"}, {"UnFile1", p + "\\Links\\Sub\\Ukázka.lnk"},
        {"UnDir1", p + "\\Links"}, {"UnDir2", p + "\\Links\\Sub"}}},
      {"UnAssociates", {{"UnItems", "1"}, {"UnItem1", ".ptst"}}},
      // The uninstaller's own section, after the sections of fixed layout.
      {"UnDetails", {{"UnRegs.UnReg1Top", k}, {"UnAssociates.UnItem1Type", "ptst_auto_file"}}},
  };
  const LogText text = ReadLog(log);
  // Checking the size first keeps the loop below from indexing past the shorter list.
  ASSERT_EQ(text.size(), expected.size());
  // Compares one section at a time, so a failure prints just the differing sections through
  // operator<<.
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(text[i], expected[i]);

  // The text section's content had <InstallDir> expanded, and the file ends with CR LF.
  EXPECT_EQ(FileText(app + "\\conf.ini"), "dir=" + p + "\r\n");
  EXPECT_TRUE(systest::KeyExists(HKEY_CURRENT_USER, std::string(kRegRoot) + "\\Main\\Sub"));
  EXPECT_TRUE(FileExists(p + "\\Links\\Sub\\Ukázka.lnk"));
  EXPECT_TRUE(systest::KeyExists(HKEY_CLASSES_ROOT, ".ptst"));
}

TEST_F(InstallSequence, SecondInstallationWritesDelList1AndLeavesTheFirst) {
  FullSet(true);
  std::string first, second;
  // The first installation creates every folder, registry key, shortcut and association. The
  // second one therefore finds them all present.
  Install(first);
  const std::string firstText = FileText(first);
  Install(second);
  EXPECT_EQ(second, prog_ + "\\DelList1.lst");
  // Choosing DelList1.lst must leave the first log byte for byte as it was.
  EXPECT_EQ(FileText(first), firstText);

  const std::string p = prog_, app = prog_ + "\\App";
  // Everything already existed, so the counts of folders, registry keys and shortcut folders are
  // 0. Files have backups under p\BackUp, and UnDetails keeps the association as the first
  // installation left it.
  const LogText expected = {
      {"UnParvane", {{"Title", "Ukázka"}, {"InstallDate", "7.3.2001"}, {"InstallTime", "9:5:0"}}},
      {"UnDir", {{"UnDirs", "0"}}},
      {"UnSections",
       {{"UnFiles", "5"},
        {"UnFile1Path", app + "\\a.txt"}, {"UnFile1BackUp", p + "\\BackUp\\a.txt"},
        {"UnFile2Path", app + "\\b.txt"}, {"UnFile2BackUp", p + "\\BackUp\\b.txt"},
        {"UnFile3Path", p + "\\Uninst.exe"}, {"UnFile3BackUp", p + "\\BackUp\\Uninst.exe"},
        {"UnFile4Path", app + "\\conf.ini"}, {"UnFile4BackUp", p + "\\BackUp\\conf.ini"},
        {"UnFile5Path", app + "\\Scripts\\user.js"}, {"UnFile5BackUp", p + "\\BackUp\\user.js"}}},
      {"UnSectionsBDE",
       {{"UnFiles", "1"}, {"UnFile1Path", p + "\\Bde\\engine.dll"},
        {"UnFile1BackUp", p + "\\BackUp\\engine.dll"}}},
      {"UnRegs", {{"UnRegKeys", "0"}}},
      {"UnRegsBDE", {{"UnRegKeys", "0"}}},
      {"UnRegsInstall", {{"UnRegKeys", "0"}}},
      {"UnRegsUserScript", {{"UnRegKeys", "0"}}},
      {"UnGroups", {{"UnGroupName", "Ukázka"}}},
      {"UnShortCuts", {{"UnFiles", "1"}, {"UnDirs", "0"}, {"UnFile1", p + "\\Links\\Sub\\Ukázka.lnk"}}},
      {"UnAssociates", {{"UnItems", "1"}, {"UnItem1", ".ptst"}}},
      // The first installation's registration, as the second one found it.
      {"UnDetails",
       {{"UnAssociates.UnItem1Type", "ptst_auto_file"},
        {"UnAssociates.UnItem1Before", "\"ptst_auto_file\""},
        {"UnAssociates.UnItem1TypeBefore", "restore"},
        {"UnAssociates.UnItem1TypeDesc", "\"Parvane test\""},
        {"UnAssociates.UnItem1TypeCommand", "\"" + app + "\\a.txt \"%1\"\""}}},
  };
  const LogText text = ReadLog(second);
  ASSERT_EQ(text.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(text[i], expected[i]);
}

TEST_F(InstallSequence, DatabaseEntriesOnlyWithTheDatabaseSection) {
  // Without the database section, UnRegsBDE is absent altogether, while UnSectionsBDE is still
  // written with UnFiles 0. The installer's own registry list is still applied.
  FullSet(false);
  std::string log;
  Install(log);
  const LogText text = ReadLog(log);
  for (const LogSection& s : text) EXPECT_NE(s.name, "UnRegsBDE");
  EXPECT_EQ(Value(text, "UnSectionsBDE", "UnFiles"), "0");
  EXPECT_FALSE(systest::KeyExists(HKEY_CURRENT_USER, std::string(kRegRoot) + "\\Bde"));
  EXPECT_TRUE(systest::KeyExists(HKEY_CURRENT_USER, std::string(kRegRoot) + "\\Uninstall"));
}

// Only a file section is defined. The steps with empty lists write nothing, so only the file
// step's four sections remain.
TEST_F(InstallSequence, FileSectionsOnlyGiveFourSections) {
  const std::vector<PkSection> pk = {{kSectionOrdinary, {{"a.txt", "A"}}}};
  PutFile(package_, BuildPackage(pk));
  AddSection("<InstallDir>", kSectionOrdinary, pk[0], true);
  std::string log;
  Install(log);
  const LogText text = ReadLog(log);
  ASSERT_EQ(text.size(), 4u);
  EXPECT_EQ(text[0].name, "UnParvane");
  EXPECT_EQ(text[1].name, "UnDir");
  EXPECT_EQ(text[2].name, "UnSections");
  EXPECT_EQ(text[3].name, "UnSectionsBDE");
}

TEST_F(InstallSequence, DamagedPackageEndsTheSequenceWithAnExactLog) {
  FullSet(true);
  // Replace the package: the text section's file is damaged (its second block).
  PkFile bad{"conf.ini", std::string(40000, 'c')};
  bad.damaged = true;
  const std::vector<PkSection> pk = {
      {kSectionOrdinary, {{"a.txt", "A"}, {"b.txt", "B"}}},
      {kSectionDatabase, {{"engine.dll", "E"}}},
      {kSectionUninstall, {{"Uninst.exe", "U"}}},
      {kSectionText, {bad}},
      {kSectionUserScript, {{"user.js", "J"}}},
  };
  PutFile(package_, BuildPackage(pk));
  // A conf.ini from the user exists before the install and must keep its content when the copy
  // fails.
  CreateDirectoryA(prog_.c_str(), nullptr);
  CreateDirectoryA((prog_ + "\\App").c_str(), nullptr);
  PutFile(prog_ + "\\App\\conf.ini", "the user's settings");
  std::string log;
  EXPECT_THROW(Install(log), TSetupError);
  // Install threw before returning, so the path is set here.
  log = prog_ + "\\DelList.lst";  // the first name in a fresh folder
  EXPECT_EQ(FileText(prog_ + "\\App\\conf.ini"), "the user's settings");
  // No file of this name may be left in App after the failed copy.
  EXPECT_FALSE(FileExists(prog_ + "\\App\\IVI_conf.ini"));
  const LogText text = ReadLog(log);
  ASSERT_EQ(text.size(), 4u);  // nothing after the file step ran
  // a.txt, b.txt and Uninst.exe were logged before conf.ini failed. engine.dll precedes the text
  // section, so UnSectionsBDE already counts it.
  EXPECT_EQ(Value(text, "UnSections", "UnFiles"), "3");
  EXPECT_EQ(Value(text, "UnSections", "UnFile3Path"), prog_ + "\\Uninst.exe");
  EXPECT_EQ(Value(text, "UnSections", "UnFile4Path"), "<missing>");
  EXPECT_EQ(Value(text, "UnSectionsBDE", "UnFiles"), "1");
  // The registry step comes after the file step and never ran.
  EXPECT_FALSE(systest::KeyExists(HKEY_CURRENT_USER, std::string(kRegRoot) + "\\Main"));
}

// Every step given an empty list reports that it did nothing and writes no log (no file, not
// even an empty section): a set without groups, registry entries, shortcuts, associations
// or programs to run leaves nothing of them for the uninstaller.
TEST_F(InstallSequence, EmptyListsDoNothingAndWriteNoLog) {
  // Each entry names one step and runs it on an empty list, returning whether the step reported
  // any work.
  struct Step {
    const char* name;
    std::function<bool(const std::string& log)> apply;
  };
  const TExpander expander;  // nothing to expand in an empty list
  const Step steps[] = {
      {"program group", [&](const std::string& log) {
         TGroupItems groups;
         // The group has a name but no items, so the step still has nothing to do.
         groups.SetGroupName("Nothing");
         return ApplyGroupItems(groups, groups.GroupName(), expander, log, "UnGroups");
       }},
      {"registry entries",
       [&](const std::string& log) { return ApplyRegItems(TRegItems(), expander, log, "UnRegs"); }},
      {"shortcuts",
       [&](const std::string& log) { return ApplyShortCuts(TShortCutItems(), expander, log, "UnShortCuts"); }},
      {"associations",
       [&](const std::string& log) { return ApplyAssociations(TAssociateItems(), expander, log, "UnAssociates"); }},
      {"programs at the end", [&](const std::string&) { return RunItems(TRunItems(), expander); }},
  };
  // The log path lies in the test folder. It is never created, and each step is checked against it
  // in turn.
  const std::string log = dir_ + "\\DelList.lst";
  for (const Step& step : steps) {
    EXPECT_FALSE(step.apply(log)) << step.name;
    EXPECT_FALSE(FileExists(log)) << step.name;
  }
  // No step may create the install folder.
  EXPECT_EQ(GetFileAttributesA(prog_.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing is made";
}

}  // namespace
