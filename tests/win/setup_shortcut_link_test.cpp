// Shortcuts under wine: link files loaded back through IShellLink (path, arguments,
// working folder), their names, and the log's shortcut section with the created folders
// parents first.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/script/ItemLists.h"
#include "setup/script/Macros.h"
#include "setup/system/ShortCut_win.h"
#include "tests/win/setup_system_testutil.h"

namespace {

// What LoadLink read back. loaded stays false, with the texts empty, when the link object cannot
// be made or the file does not load.
struct LinkInfo {
  bool loaded = false;
  std::string path;
  std::string arguments;
  std::string workingFolder;
};

// COM is initialised apartment-threaded for this call only and uninitialised at the end. The ANSI
// path is converted to wide text for IPersistFile::Load, and the interfaces are released in the
// reverse of the order they were obtained.
LinkInfo LoadLink(const std::string& file) {
  LinkInfo info;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IShellLinkA* link = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&link)))) {
    IPersistFile* persist = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
      wchar_t wide[MAX_PATH] = {};
      MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, MAX_PATH);
      if (SUCCEEDED(persist->Load(wide, STGM_READ))) {
        info.loaded = true;
        char buffer[1024] = {};
        // SLGP_RAWPATH returns the stored path without expanding environment strings. The buffer
        // is cleared before each later getter, so a getter that writes nothing gives empty text
        // instead of the previous field.
        link->GetPath(buffer, sizeof buffer, nullptr, SLGP_RAWPATH);
        info.path = buffer;
        buffer[0] = '\0';
        link->GetArguments(buffer, sizeof buffer);
        info.arguments = buffer;
        buffer[0] = '\0';
        link->GetWorkingDirectory(buffer, sizeof buffer);
        info.workingFolder = buffer;
      }
      persist->Release();
    }
    link->Release();
  }
  CoUninitialize();
  return info;
}

// Path is the folder the link goes into and FileName its target, as the tests bear out: Path root_
// with Name "My Tool" gives root_\My Tool.lnk.
TShortCutItem Item(const std::string& name, const std::string& path, const std::string& arguments,
                   const std::string& fileName) {
  TShortCutItem item;
  item.Name = name;
  item.Path = path;
  item.Arguments = arguments;
  item.FileName = fileName;
  return item;
}

class ShortCutTest : public testing::Test {
 protected:
  // Each test gets a fresh folder holding App\Tool.exe as the link target and DelList.lst as the
  // log path.
  void SetUp() override {
    root_ = systest::FreshFolder("shortcuts");
    target_ = root_ + "\\App\\Tool.exe";
    CreateDirectoryA((root_ + "\\App").c_str(), nullptr);
    systest::WriteFile(target_, "MZ");
    log_ = root_ + "\\DelList.lst";
  }
  std::string root_;
  std::string target_;
  std::string log_;
  TExpander macros_;  // what the actions expand with
};

// The link is named Name + ".lnk" inside Path. The arguments are stored as one quoted argument,
// and the working folder is the target's folder with a trailing backslash.
TEST_F(ShortCutTest, LinkLoadsBackWithPathArgumentsAndWorkingFolder) {
  const std::string link = CreateShortCut(Item("My Tool", root_, "-x two words", target_));
  EXPECT_EQ(link, root_ + "\\My Tool.lnk");
  const LinkInfo info = LoadLink(link);
  ASSERT_TRUE(info.loaded);
  EXPECT_TRUE(systest::SameTextA(info.path, target_)) << info.path;
  EXPECT_EQ(info.arguments, "\"-x two words\"");  // one quoted argument
  EXPECT_TRUE(systest::SameTextA(info.workingFolder, root_ + "\\App\\")) << info.workingFolder;
}

// ShortCutNameOf drops only the last extension, so "readme.txt.bak" gives "readme.txt", and a name
// without a dot is kept whole.
TEST_F(ShortCutTest, NamesComeFromTheTargetWhenEmpty) {
  EXPECT_EQ(ShortCutNameOf("C:\\App\\Tool.exe"), "Tool");
  EXPECT_EQ(ShortCutNameOf("C:\\App\\readme.txt.bak"), "readme.txt");
  EXPECT_EQ(ShortCutNameOf("C:\\App\\setup.exe.config.exe"), "setup.exe.config");
  EXPECT_EQ(ShortCutNameOf("C:\\App\\README"), "README");

  const std::string bak = root_ + "\\App\\readme.txt.bak";
  systest::WriteFile(bak, "text");
  const std::string link = CreateShortCut(Item("", root_, "", bak));
  EXPECT_EQ(link, root_ + "\\readme.txt.lnk");
  const LinkInfo info = LoadLink(link);
  ASSERT_TRUE(info.loaded);
  EXPECT_EQ(info.arguments, "\"\"");  // empty arguments: a pair of quotes
  EXPECT_EQ(CreateShortCut(Item("", root_, "", target_)), root_ + "\\Tool.lnk");
  EXPECT_TRUE(systest::FileExists(root_ + "\\Tool.lnk"));
}

// Macros in the target are expanded, so <InstallDir>\Tool.exe reaches target_. The log lists the
// counters, then the links, then only the folders ApplyShortCuts created, parents first: Menu,
// Menu\Sub, Menu\Sub\Deeper. The existing root_ is not listed. A missing target is skipped without
// making its folder, and a bare program name is kept.
TEST_F(ShortCutTest, ApplyLogsLinksAndCreatedFoldersParentsFirst) {
  macros_.Set(TMacro::InstallDir, root_ + "\\App");
  const std::string menu = root_ + "\\Menu";
  TShortCutItems list;
  list.Add(Item("One", menu + "\\Sub", "", "<InstallDir>\\Tool.exe"));
  list.Add(Item("Two", menu + "\\Sub", "/b", target_));                  // same folder: no new entry
  list.Add(Item("Desk", root_, "", target_));                            // existing folder
  list.Add(Item("Gone", root_ + "\\Never", "", root_ + "\\missing.exe"));  // skipped
  list.Add(Item("Path", menu + "\\Sub\\Deeper", "", "notepad.exe"));     // bare name: kept
  EXPECT_TRUE(ApplyShortCuts(list, macros_, log_, "UnShortCuts"));

  EXPECT_EQ(systest::LogSection(log_, "UnShortCuts"),
            "UnFiles=4|UnDirs=3|UnFile1=" + menu + "\\Sub\\One.lnk|UnFile2=" + menu +
                "\\Sub\\Two.lnk|UnFile3=" + root_ + "\\Desk.lnk|UnFile4=" + menu +
                "\\Sub\\Deeper\\Path.lnk|UnDir1=" + menu + "|UnDir2=" + menu + "\\Sub|UnDir3=" + menu +
                "\\Sub\\Deeper");
  EXPECT_FALSE(systest::FolderExists(root_ + "\\Never"));
  const LinkInfo one = LoadLink(menu + "\\Sub\\One.lnk");
  ASSERT_TRUE(one.loaded);
  EXPECT_TRUE(systest::SameTextA(one.path, target_)) << one.path;
  EXPECT_EQ(LoadLink(menu + "\\Sub\\Two.lnk").arguments, "\"/b\"");
}

// A target with arguments appended is not found as a file, so both items are skipped. The counters
// are still written, as zeros.
TEST_F(ShortCutTest, EverythingSkippedLeavesZeroCounters) {
  TShortCutItems list;
  list.Add(Item("Gone", root_ + "\\Never", "", root_ + "\\missing.exe"));
  list.Add(Item("Args", root_ + "\\Never", "", target_ + " /s"));  // arguments make it missing
  EXPECT_TRUE(ApplyShortCuts(list, macros_, log_, "UnShortCuts"));
  EXPECT_EQ(systest::LogSection(log_, "UnShortCuts"), "UnFiles=0|UnDirs=0");
  EXPECT_FALSE(systest::FolderExists(root_ + "\\Never"));
}

// Because the folder cannot be made, nothing is logged, and the file in its place keeps its text.
TEST_F(ShortCutTest, ALinkThatCannotBeSavedIsNotLogged) {
  // A file stands where the shortcut's folder should be: no folder, no link, and the file
  // is left alone.
  systest::WriteFile(root_ + "\\Blocked", "user data");
  TShortCutItems list;
  list.Add(Item("X", root_ + "\\Blocked", "", target_));
  EXPECT_TRUE(ApplyShortCuts(list, macros_, log_, "UnShortCuts"));
  EXPECT_EQ(systest::LogSection(log_, "UnShortCuts"), "UnFiles=0|UnDirs=0");
  EXPECT_EQ(systest::ReadFile(root_ + "\\Blocked"), "user data");
}

}  // namespace
