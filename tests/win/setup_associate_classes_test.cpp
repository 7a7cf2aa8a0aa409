// File associations under wine: the keys under HKEY_CLASSES_ROOT and the log's section.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "setup/script/ItemLists.h"
#include "setup/script/Macros.h"
#include "setup/system/Associate_win.h"
#include "tests/win/setup_system_testutil.h"

namespace {

// Takes the extension in raw forms such as "..PVTEST" or "pvtest2", so the tests can check that
// WriteAssociation normalises it to one leading dot and fills an empty Key with "<EXT without
// dot>_auto_file".
TAssociateItem Item(const std::string& ext, const std::string& key, const std::string& desc,
                    const std::string& icon, const std::string& prg) {
  TAssociateItem item;
  item.Ext = ext;
  item.Key = key;
  item.Desc = desc;
  item.Icon = icon;
  item.Prg = prg;
  return item;
}

// Reads from HKEY_CLASSES_ROOT the value each check compares, e.g. ".PVTEST" gives
// "PVTEST_auto_file" once KeysOfOneExtension has run.
std::string Default(const std::string& key) {
  return systest::ReadStringValue(HKEY_CLASSES_ROOT, key, "");
}

class AssociateTest : public testing::Test {
 protected:
  // Cleans before each test as well as after, so keys left by an aborted earlier run cannot decide
  // the result. View.exe is a real file under "Program Files"; the blank in that path is what
  // makes the written command quoted.
  void SetUp() override {
    Clean();
    root_ = systest::FreshFolder("associate");
    CreateDirectoryA((root_ + "\\Program Files").c_str(), nullptr);
    viewer_ = root_ + "\\Program Files\\View.exe";
    systest::WriteFile(viewer_, "MZ");
    log_ = root_ + "\\DelList.lst";
  }
  void TearDown() override { Clean(); }
  // Must list every key any test may create or expect absent. A key missing here would survive
  // into the next test and break its "does not exist" checks.
  static void Clean() {
    for (const char* key : {".PVTEST", ".pvtest2", "PVTEST_auto_file", "pvtest2_auto_file",
                            "Parvane.TestDocument", ".pvmissing", ".pvempty"}) {
      systest::DeleteKeyTree(HKEY_CLASSES_ROOT, key);
    }
  }
  std::string root_;
  std::string viewer_;
  std::string log_;
  TExpander macros_;  // what the actions expand with
};

TEST_F(AssociateTest, KeysOfOneExtension) {
  TAssociateItem item = Item("..PVTEST", "", "Parvane test file", viewer_ + ",1", viewer_);
  EXPECT_TRUE(WriteAssociation(item));
  EXPECT_EQ(item.Ext, ".PVTEST");
  EXPECT_EQ(item.Key, "PVTEST_auto_file");
  EXPECT_EQ(Default(".PVTEST"), "PVTEST_auto_file");
  EXPECT_EQ(Default("PVTEST_auto_file"), "Parvane test file");
  EXPECT_EQ(Default("PVTEST_auto_file\\DefaultIcon"), viewer_ + ",1");
  // The program's path has a blank: it is quoted.
  EXPECT_EQ(Default("PVTEST_auto_file\\shell\\open\\command"), "\"" + viewer_ + "\" \"%1\"");
}

// The second write reuses the first one's Key: its values replace the old ones. With no icon
// given, no DefaultIcon key is made, and a path without a blank is written unquoted.
TEST_F(AssociateTest, NoIconNoDefaultIconKeyAndExistingValuesAreOverwritten) {
  TAssociateItem first = Item("pvtest2", "Parvane.TestDocument", "Old", "", "C:\\App\\Old.exe");
  ASSERT_TRUE(WriteAssociation(first));
  TAssociateItem second = Item(".pvtest2", "Parvane.TestDocument", "New", "", "C:\\App\\View.exe");
  ASSERT_TRUE(WriteAssociation(second));
  EXPECT_EQ(Default(".pvtest2"), "Parvane.TestDocument");
  EXPECT_EQ(Default("Parvane.TestDocument"), "New");
  EXPECT_EQ(Default("Parvane.TestDocument\\shell\\open\\command"), "C:\\App\\View.exe \"%1\"");
  EXPECT_FALSE(systest::KeyExists(HKEY_CLASSES_ROOT, "Parvane.TestDocument\\DefaultIcon"));
}

// Both calls fail before anything is written: ".." leaves no extension and an empty program gives
// no command.
TEST_F(AssociateTest, EmptyExtensionOrProgramTouchesNothing) {
  TAssociateItem noExt = Item("..", "Parvane.TestDocument", "d", "", viewer_);
  EXPECT_FALSE(WriteAssociation(noExt));
  TAssociateItem noProgram = Item("pvempty", "", "d", "", "");
  EXPECT_FALSE(WriteAssociation(noProgram));
  EXPECT_FALSE(systest::KeyExists(HKEY_CLASSES_ROOT, "Parvane.TestDocument"));
  EXPECT_FALSE(systest::KeyExists(HKEY_CLASSES_ROOT, ".pvempty"));
}

// Traced: <InstallDir>\View.exe expands to the existing viewer and is registered; missing.exe and
// "View.exe /open" name no existing file and are skipped; ".PVTEST" is registered again. That
// gives UnItems=2, both ".PVTEST", and the second entry records the type it overwrote.
TEST_F(AssociateTest, ApplyLogsEveryRegisteredExtension) {
  macros_.Set(TMacro::InstallDir, root_ + "\\Program Files");
  TAssociateItems list;
  list.Add(Item("PVTEST", "", "Test", "", "<InstallDir>\\View.exe"));
  list.Add(Item("pvmissing", "", "Missing", "", root_ + "\\missing.exe"));  // skipped
  list.Add(Item("pvtest2", "", "Args", "", viewer_ + " /open"));             // skipped: not a file
  list.Add(Item(".PVTEST", "", "Again", "", viewer_));                       // logged twice
  EXPECT_TRUE(ApplyAssociations(list, macros_, log_, "UnAssociates"));
  EXPECT_EQ(systest::LogSection(log_, "UnAssociates"), "UnItems=2|UnItem1=.PVTEST|UnItem2=.PVTEST");
  // The second registration found the first one's: the log keeps what it wrote over.
  EXPECT_EQ(systest::LogSection(log_, "UnDetails"),
            "UnAssociates.UnItem1Type=PVTEST_auto_file|UnAssociates.UnItem2Type=PVTEST_auto_file|"
            "UnAssociates.UnItem2Before=\"PVTEST_auto_file\"|UnAssociates.UnItem2TypeBefore=restore|"
            "UnAssociates.UnItem2TypeDesc=\"Test\"|UnAssociates.UnItem2TypeCommand=\"\"" +
                root_ + "\\Program Files\\View.exe\" \"%1\"\"");
  EXPECT_EQ(Default("PVTEST_auto_file"), "Again");
  EXPECT_FALSE(systest::KeyExists(HKEY_CLASSES_ROOT, ".pvmissing"));
  EXPECT_FALSE(systest::KeyExists(HKEY_CLASSES_ROOT, ".pvtest2"));
}

// ApplyAssociations still returns true when every item is skipped, but writes no section.
TEST_F(AssociateTest, NothingRegisteredLeavesNoSection) {
  TAssociateItems list;
  list.Add(Item("pvmissing", "", "Missing", "", root_ + "\\missing.exe"));
  EXPECT_TRUE(ApplyAssociations(list, macros_, log_, "UnAssociates"));
  EXPECT_EQ(systest::LogSection(log_, "UnAssociates"), "");
}

}  // namespace
