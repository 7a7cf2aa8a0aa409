// File installation under wine64: packages built here byte by byte (stored blocks), a test
// main window as the installation's view (progress and the version question), version DLLs made by the test build
// (setup_install_versions.cmake). Checks the files and their contents, creation times,
// backups, version conflicts, the uninstall log's file records, and that neither a damaged
// package nor an unwritable folder nor a stray aside file loses a user's file.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/win/setup_install_support.h"

namespace {

using namespace install_test;

class InstallFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshFolder("files");
    window_.Reset();
    env_ = TestEnv(dir_ + "\\Prog");
    window_.Connect(env_);
    package_ = dir_ + "\\SETUP.PAK";
    log_ = dir_ + "\\Prog\\DelList.lst";
  }

  TSectionItem Section(const std::string& szDir, const PkSection& s, bool selected = true) {
    TSectionItem item;
    item.szDir = szDir;
    item.FilesCount = static_cast<int32_t>(s.files.size());
    item.Type = s.type;
    item.Selected = selected;
    for (const PkFile& f : s.files) item.Size += static_cast<int32_t>(f.data.size());
    return item;
  }

  std::string dir_, package_, log_;
  TInstallEnv env_;
  TestWindow window_;
};

TEST_F(InstallFiles, FreshInstallEveryTypeAndTheLog) {
  const std::string big(100000, 'x');  // four blocks: 3 x 32768 + 1696
  const std::vector<PkSection> pk = {
      {kSectionOrdinary, {{"a.txt", "alpha"}, {"big.bin", big}, {"empty.dat", ""}}},
      {kSectionOrdinary, {{"skipped.txt", "not selected"}}},
      {kSectionDatabase, {{"bde.dll", "engine"}}},
      {kSectionText, {{"conf.ini", "dir=<InstallDir>\nx=1"}}},
      {2, {{"other.bin", "copied, not logged"}}},
      {kSectionUserScript, {{"user.js", "u"}}},
  };
  PutFile(package_, BuildPackage(pk));
  const std::vector<TSectionItem> sections = {
      Section("<InstallDir>\\App", pk[0]),      Section("<InstallDir>\\Skip", pk[1], false),
      Section("<InstallDir>\\Bde\\Sub", pk[2]), Section("<InstallDir>\\App", pk[3]),
      Section("<InstallDir>\\Other", pk[4]),    Section("<InstallDir>\\App\\User", pk[5]),
  };
  InstallSections(sections, env_, log_, "UnSections", true, package_);

  const std::string app = dir_ + "\\Prog\\App";
  EXPECT_EQ(FileText(app + "\\a.txt"), "alpha");
  EXPECT_EQ(FileText(app + "\\big.bin"), big);
  EXPECT_EQ(FileText(app + "\\empty.dat"), "");
  EXPECT_EQ(FileText(app + "\\conf.ini"), "dir=" + dir_ + "\\Prog\r\nx=1\r\n");
  EXPECT_EQ(FileText(dir_ + "\\Prog\\Bde\\Sub\\bde.dll"), "engine");
  EXPECT_EQ(FileText(dir_ + "\\Prog\\Other\\other.bin"), "copied, not logged");
  EXPECT_FALSE(FileExists(dir_ + "\\Prog\\Skip\\skipped.txt"));
  // Creation times can only be checked where the file system keeps what is set (wine 8
  // accepts SetFileTime but keeps the real creation time).
  if (PlatformKeepsCreationTime(dir_)) {
    for (const char* f : {"\\App\\a.txt", "\\App\\big.bin", "\\App\\conf.ini", "\\Bde\\Sub\\bde.dll"})
      EXPECT_TRUE(CreationIsStart(dir_ + "\\Prog" + f, env_.Start)) << f;
  } else {
    std::printf("note: this platform does not keep creation times; not compared\n");
  }
  EXPECT_TRUE(StampCreationTime(app + "\\a.txt", env_.Start));
  EXPECT_FALSE(StampCreationTime(app + "\\missing.txt", env_.Start));
  EXPECT_GT(window_.progress, 0);
  EXPECT_EQ(window_.conflicts, 0);
  int32_t total = 0;
  for (const TSectionItem& s : sections) total += s.Selected ? s.Size : 0;
  EXPECT_EQ(window_.copy.Record.TotalSize, total);

  // The backup folder's chain comes first, then the sections' folders, parents first.
  const std::string p = dir_ + "\\Prog";
  const LogSection head = {"UnParvane",
                        {{"Title", "Testovací program"}, {"InstallDate", "1.3.2001"},
                         {"InstallTime", "9:5:0"}}};
  const LogSection dirs = {"UnDir",
                        {{"UnDirs", "7"}, {"UnDir1", p}, {"UnDir2", p + "\\BackUp"},
                         {"UnDir3", p + "\\App"}, {"UnDir4", p + "\\Bde"},
                         {"UnDir5", p + "\\Bde\\Sub"}, {"UnDir6", p + "\\Other"},
                         {"UnDir7", p + "\\App\\User"}}};
  const LogText log = ReadLog(log_);
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], head);
  EXPECT_EQ(log[1], dirs);
  const LogSection files = {"UnSections",
                         {{"UnFiles", "5"},
                          {"UnFile1Path", app + "\\a.txt"}, {"UnFile1BackUp", ""},
                          {"UnFile2Path", app + "\\big.bin"}, {"UnFile2BackUp", ""},
                          {"UnFile3Path", app + "\\empty.dat"}, {"UnFile3BackUp", ""},
                          {"UnFile4Path", app + "\\conf.ini"}, {"UnFile4BackUp", ""},
                          {"UnFile5Path", app + "\\User\\user.js"}, {"UnFile5BackUp", ""}}};
  const LogSection bde = {"UnSectionsBDE",
                       {{"UnFiles", "1"},
                        {"UnFile1Path", p + "\\Bde\\Sub\\bde.dll"}, {"UnFile1BackUp", ""}}};
  EXPECT_EQ(log[2], files);
  EXPECT_EQ(log[3], bde);
  // The platform's own INI reader reads the same values.
  EXPECT_EQ(ProfileString(log_, "UnSections", "UnFile4Path"), app + "\\conf.ini");
  EXPECT_EQ(ProfileString(log_, "UnSectionsBDE", "UnFiles"), "1");
}

TEST_F(InstallFiles, BackupsAreNumberedAndHoldTheOldFiles) {
  const std::vector<PkSection> pk = {{kSectionOrdinary, {{"a.dll", "new"}, {"b.txt", "new b"}}}};
  PutFile(package_, BuildPackage(pk));
  const std::vector<TSectionItem> sections = {Section("<InstallDir>", pk[0])};
  const std::string p = dir_ + "\\Prog";
  CreateDirectoryA(p.c_str(), nullptr);
  CreateDirectoryA((p + "\\BackUp").c_str(), nullptr);
  PutFile(p + "\\BackUp\\a.dll", "older backup");
  for (int round = 1; round <= 2; ++round) {
    PutFile(p + "\\a.dll", "old " + std::to_string(round));
    const std::string log = ChooseLog(p);
    InstallSections(sections, env_, log, "UnSections", true, package_);
    EXPECT_EQ(FileText(p + "\\a.dll"), "new");
    const std::string backup = p + "\\BackUp\\BU" + std::to_string(round) + "_a.dll";
    EXPECT_EQ(FileText(backup), "old " + std::to_string(round));
    EXPECT_EQ(ProfileString(log, "UnSections", "UnFile1BackUp"), backup);
    // b.txt was not there in the first round; the second replaces the first round's.
    EXPECT_EQ(ProfileString(log, "UnSections", "UnFile2BackUp"),
              round == 1 ? std::string() : p + "\\BackUp\\b.txt");
    EXPECT_FALSE(FileExists(p + "\\IVI_a.dll"));
  }
  EXPECT_EQ(FileText(p + "\\BackUp\\a.dll"), "older backup");
  EXPECT_TRUE(FileExists(p + "\\DelList.lst"));
  EXPECT_TRUE(FileExists(p + "\\DelList1.lst"));
}

TEST_F(InstallFiles, BackupsOffDeleteReplacedFilesAndLeaveBackUpKeysEmpty) {
  const std::vector<PkSection> pk = {{kSectionOrdinary, {{"a.dll", "new a"}, {"b.dll", "new b"}}}};
  PutFile(package_, BuildPackage(pk));
  const std::string p = dir_ + "\\Prog";
  CreateDirectoryA(p.c_str(), nullptr);
  PutFile(p + "\\a.dll", "old a");
  PutFile(p + "\\b.dll", "old b");
  InstallSections({Section("<InstallDir>", pk[0])}, env_, log_, "UnSections", false, package_);
  EXPECT_EQ(FileText(p + "\\a.dll"), "new a");
  EXPECT_EQ(FileText(p + "\\b.dll"), "new b");
  EXPECT_TRUE(FolderExists(p + "\\BackUp"));  // created whether or not backups are kept
  EXPECT_FALSE(FileExists(p + "\\BackUp\\a.dll"));
  EXPECT_FALSE(FileExists(p + "\\IVI_a.dll"));
  EXPECT_EQ(ProfileString(log_, "UnSections", "UnFile1BackUp", "missing"), "");
  EXPECT_EQ(ProfileString(log_, "UnSections", "UnFile2BackUp", "missing"), "");
  EXPECT_EQ(ProfileString(log_, "UnSections", "UnFiles"), "2");
}

// A file is reported to the main window once, whatever lay under its name: the empty name
// with the size, the target path, then one message per block.
TEST_F(InstallFiles, EveryFileSendsItsProgressOnce) {
  struct Case {
    const char* what;
    bool existing;     // a file lies under the target name before the copy
    bool keepBackups;  // replaced files go to the backup folder
  };
  const Case cases[] = {
      {"new file", false, true},
      {"replaced file (backups off)", true, false},
      {"backed-up file", true, true},
  };
  const std::string data(40000, 'n');  // two blocks: 32768 + 7232
  const std::vector<PkSection> pk = {{kSectionOrdinary, {{"a.dat", data}}}};
  PutFile(package_, BuildPackage(pk));
  const std::string p = dir_ + "\\Prog";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveTree(p);
    CreateDirectoryA(p.c_str(), nullptr);
    if (c.existing) PutFile(p + "\\a.dat", "old");
    window_.Reset();
    InstallSections({Section("<InstallDir>", pk[0])}, env_, log_, "UnSections", c.keepBackups,
                    package_);
    EXPECT_EQ(FileText(p + "\\a.dat"), data);
    EXPECT_EQ(FileText(p + "\\BackUp\\a.dat"), c.existing && c.keepBackups ? "old" : "<missing>");
    EXPECT_EQ(window_.progress, 2 + 2);
    const TDeCompress& last = window_.copy.Record;
    EXPECT_EQ(last.FileName, p + "\\a.dat");
    EXPECT_EQ(last.FileDone, 40000);
    EXPECT_EQ(last.FileSize, 40000);
  }
}

// Another program puts a file under the name while the new file is being written (after
// setup looked and found nothing there): that file is set aside as a backup like any
// existing file, never overwritten, and the log ends naming the new file and the backup.
TEST_F(InstallFiles, AFileThatAppearsDuringTheCopyIsBackedUp) {
  const std::string data(40000, 'n');  // two blocks: 32768 + 7232
  const std::vector<PkSection> pk = {{kSectionOrdinary, {{"a.dat", data}, {"b.dat", "b"}}}};
  PutFile(package_, BuildPackage(pk));
  const std::string p = dir_ + "\\Prog";
  window_.onProgress = [&] {
    if (window_.copy.Record.FileName == p + "\\a.dat" && !FileExists(p + "\\a.dat"))
      PutFile(p + "\\a.dat", "theirs");
  };
  InstallSections({Section("<InstallDir>", pk[0])}, env_, log_, "UnSections", true, package_);
  EXPECT_EQ(FileText(p + "\\a.dat"), data);
  EXPECT_EQ(FileText(p + "\\BackUp\\a.dat"), "theirs");
  EXPECT_EQ(FileText(p + "\\b.dat"), "b");
  EXPECT_FALSE(FileExists(p + "\\~IVI_a.dat"));
  EXPECT_FALSE(FileExists(p + "\\IVI_a.dat"));
  const LogText log = ReadLog(log_);
  ASSERT_EQ(log.size(), 4u);
  const LogSection files = {"UnSections",
                            {{"UnFiles", "2"},
                             {"UnFile1Path", p + "\\a.dat"}, {"UnFile1BackUp", p + "\\BackUp\\a.dat"},
                             {"UnFile2Path", p + "\\b.dat"}, {"UnFile2BackUp", ""}}};
  EXPECT_EQ(log[2], files);
}

// One row per pair of versions: what is on disk, what the package brings, the answer the
// main window gives, and what must come out.
TEST_F(InstallFiles, VersionConflicts) {
  struct Case {
    const char* old;    // DLL under versions/, or "" for a plain text file
    const char* fresh;
    LRESULT answer;
    bool asked;
    bool oldKept;
  };
  const Case cases[] = {
      {"v2000", "v1999", 1, true, true},    // newer on disk, kept
      {"v2000", "v1999", 2, true, false},   // newer on disk, replaced anyway
      {"v1000", "v1000b", 1, false, false}, // equal: no question, backed up
      {"v1999", "v2000", 1, false, false},  // older on disk: no question
      {"", "v1999", 1, false, false},       // no version resource on disk
      {"v2000", "nover", 1, false, false},  // no version resource in the package
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.old) + " -> " + c.fresh + " answer " + std::to_string(c.answer));
    dir_ = FreshFolder("files");
    env_ = TestEnv(dir_ + "\\Prog");
    window_.Connect(env_);
    package_ = dir_ + "\\SETUP.PAK";
    const std::string p = dir_ + "\\Prog";
    const std::string oldBytes = *c.old ? FileText(VersionDll(c.old)) : std::string("plain");
    const std::string newBytes = FileText(VersionDll(c.fresh));
    ASSERT_FALSE(newBytes.empty());
    const std::vector<PkSection> pk = {
        {kSectionOrdinary, {{"first.txt", "1"}, {"lib.dll", newBytes}, {"last.txt", "3"}}}};
    PutFile(package_, BuildPackage(pk));
    CreateDirectoryA(p.c_str(), nullptr);
    PutFile(p + "\\lib.dll", oldBytes);
    window_.Reset();
    window_.answer = c.answer;
    const std::string log = p + "\\DelList.lst";
    InstallSections({Section("<InstallDir>", pk[0])}, env_, log, "UnSections", true, package_);

    EXPECT_EQ(window_.conflicts, c.asked ? 1 : 0);
    if (c.asked) {
      EXPECT_EQ(window_.fileName, "lib.dll");
      EXPECT_EQ(window_.description, std::string("Test library ") + c.old);
      EXPECT_EQ(window_.version, "2.0.0.0");
    }
    EXPECT_FALSE(FileExists(p + "\\IVI_lib.dll"));
    if (c.oldKept) {
      EXPECT_EQ(FileText(p + "\\lib.dll"), oldBytes);
      EXPECT_FALSE(FileExists(p + "\\BackUp\\lib.dll"));
      // Not logged; the files around it are numbered without a gap.
      EXPECT_EQ(ProfileString(log, "UnSections", "UnFiles"), "2");
      EXPECT_EQ(ProfileString(log, "UnSections", "UnFile2Path"), p + "\\last.txt");
    } else {
      EXPECT_EQ(FileText(p + "\\lib.dll"), newBytes);
      EXPECT_EQ(FileText(p + "\\BackUp\\lib.dll"), oldBytes);
      EXPECT_EQ(ProfileString(log, "UnSections", "UnFiles"), "3");
      EXPECT_EQ(ProfileString(log, "UnSections", "UnFile2Path"), p + "\\lib.dll");
      EXPECT_EQ(ProfileString(log, "UnSections", "UnFile2BackUp"), p + "\\BackUp\\lib.dll");
    }
  }
}

TEST_F(InstallFiles, ReadFileInfoOfTheTestLibraries) {
  TFileInfo info;
  ReadFileInfo(VersionDll("v1999"), info);
  EXPECT_TRUE(info.HasTranslation);
  EXPECT_EQ(info.Translation, "040504E2");
  EXPECT_EQ(info.FileDescription, "Test library v1999");
  EXPECT_EQ(info.FileVersion, "1.9.9.9");
  EXPECT_EQ(info.VersionNumbers[0], 1);
  EXPECT_EQ(info.VersionNumbers[3], 9);
  TFileInfo none;
  ReadFileInfo(VersionDll("nover"), none);
  EXPECT_FALSE(none.HasTranslation);
  ReadFileInfo(dir_ + "\\missing.dll", none);
  EXPECT_FALSE(none.HasTranslation);
}

TEST_F(InstallFiles, StrayAsideFileDoesNotCostTheUsersFile) {
  const std::vector<PkSection> pk = {{kSectionOrdinary, {{"a.dll", "new"}}}};
  PutFile(package_, BuildPackage(pk));
  const std::string p = dir_ + "\\Prog";
  CreateDirectoryA(p.c_str(), nullptr);
  PutFile(p + "\\a.dll", "user's");
  PutFile(p + "\\IVI_a.dll", "stray");
  InstallSections({Section("<InstallDir>", pk[0])}, env_, log_, "UnSections", true, package_);
  EXPECT_EQ(FileText(p + "\\a.dll"), "new");
  EXPECT_EQ(FileText(p + "\\IVI_a.dll"), "stray");
  EXPECT_EQ(FileText(p + "\\BackUp\\a.dll"), "user's");
  EXPECT_FALSE(FileExists(p + "\\IVI1_a.dll"));
  EXPECT_EQ(ProfileString(log_, "UnSections", "UnFile1BackUp"), p + "\\BackUp\\a.dll");
}

// A read-only file is replaced like any other and kept, read-only, as the backup; a file an
// interrupted copy left under a staging name is written over.
TEST_F(InstallFiles, ReadOnlyFilesAndLeftoversOfAnInterruptedCopy) {
  const std::vector<PkSection> pk = {{kSectionOrdinary, {{"a.txt", "new a"}, {"b.txt", "new b"}}}};
  PutFile(package_, BuildPackage(pk));
  const std::string p = dir_ + "\\Prog";
  CreateDirectoryA(p.c_str(), nullptr);
  PutFile(p + "\\a.txt", "user's a");
  ASSERT_TRUE(SetFileAttributesA((p + "\\a.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  PutFile(p + "\\~IVI_b.txt", "half of b");
  InstallSections({Section("<InstallDir>", pk[0])}, env_, log_, "UnSections", true, package_);
  EXPECT_EQ(FileText(p + "\\a.txt"), "new a");
  EXPECT_EQ(GetFileAttributesA((p + "\\a.txt").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(FileText(p + "\\BackUp\\a.txt"), "user's a");
  EXPECT_EQ(FileText(p + "\\b.txt"), "new b");
  for (const char* gone : {"\\~IVI_a.txt", "\\~IVI_b.txt", "\\IVI_a.txt"})
    EXPECT_FALSE(FileExists(p + gone)) << gone;
  EXPECT_EQ(ProfileString(log_, "UnSections", "UnFile1BackUp"), p + "\\BackUp\\a.txt");
  SetFileAttributesA((p + "\\BackUp\\a.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A backup folder that cannot exist (a file holds its name): the replaced file stays beside
// the new one under its aside name, and the log names that place as its backup.
TEST_F(InstallFiles, FailedBackupMoveIsLoggedWhereTheOldFileIs) {
  const std::vector<PkSection> pk = {{kSectionOrdinary, {{"a.dll", "new"}}}};
  PutFile(package_, BuildPackage(pk));
  const std::string p = dir_ + "\\Prog";
  CreateDirectoryA(p.c_str(), nullptr);
  PutFile(p + "\\BackUp", "a file, not a folder");
  PutFile(p + "\\a.dll", "old");
  InstallSections({Section("<InstallDir>", pk[0])}, env_, log_, "UnSections", true, package_);
  EXPECT_EQ(FileText(p + "\\a.dll"), "new");
  EXPECT_EQ(FileText(p + "\\IVI_a.dll"), "old");
  EXPECT_EQ(ProfileString(log_, "UnSections", "UnFile1BackUp"), p + "\\IVI_a.dll");
}

TEST_F(InstallFiles, DamagedFileMidwayKeepsUserFilesAndTheLogTellsWhatWasDone) {
  const std::string big(70000, 'b');
  PkFile bad{"c.dll", big};
  bad.damaged = true;  // the second block claims 65535 bytes
  const std::vector<PkSection> pk = {
      {kSectionOrdinary, {{"a.txt", "A"}, {"b.txt", "B"}, bad, {"d.txt", "D"}}}};
  PutFile(package_, BuildPackage(pk));
  const std::string p = dir_ + "\\Prog";
  CreateDirectoryA(p.c_str(), nullptr);
  PutFile(p + "\\b.txt", "user b");
  PutFile(p + "\\c.dll", "user c");
  EXPECT_THROW(
      InstallSections({Section("<InstallDir>", pk[0])}, env_, log_, "UnSections", true, package_),
      TSetupError);
  EXPECT_EQ(FileText(p + "\\c.dll"), "user c");  // back under its own name
  EXPECT_FALSE(FileExists(p + "\\IVI_c.dll"));
  EXPECT_FALSE(FileExists(p + "\\~IVI_c.dll"));  // the half-written new file is gone
  EXPECT_FALSE(FileExists(p + "\\d.txt"));
  EXPECT_EQ(FileText(p + "\\b.txt"), "B");
  EXPECT_EQ(FileText(p + "\\BackUp\\b.txt"), "user b");
  const LogText log = ReadLog(log_);
  ASSERT_EQ(log.size(), 4u);
  const LogSection files = {"UnSections",
                         {{"UnFiles", "2"},
                          {"UnFile1Path", p + "\\a.txt"}, {"UnFile1BackUp", ""},
                          {"UnFile2Path", p + "\\b.txt"}, {"UnFile2BackUp", p + "\\BackUp\\b.txt"}}};
  EXPECT_EQ(log[2], files);
  EXPECT_EQ(log[3], (LogSection{"UnSectionsBDE", {{"UnFiles", "0"}}}));
}

TEST_F(InstallFiles, FileWithoutRecordLeavesTheExistingFileAndIsNotLogged) {
  PkFile none{"gone.dll", ""};
  none.noRecord = true;
  const std::vector<PkSection> pk = {{kSectionOrdinary, {{"a.txt", "A"}, none, {"z.txt", "Z"}}}};
  PutFile(package_, BuildPackage(pk));
  const std::string p = dir_ + "\\Prog";
  InstallSections({Section("<InstallDir>", pk[0])}, env_, log_, "UnSections", true, package_);
  EXPECT_EQ(ProfileString(log_, "UnSections", "UnFiles"), "2");
  EXPECT_EQ(ProfileString(log_, "UnSections", "UnFile2Path"), p + "\\z.txt");
}

TEST_F(InstallFiles, UnwritableTargetFolderEndsTheCopyWithTheCountersWritten) {
  const std::vector<PkSection> pk = {
      {kSectionOrdinary, {{"a.txt", "A"}}}, {kSectionDatabase, {{"b.txt", "B"}}},
      {kSectionOrdinary, {{"c.txt", "C"}}}};
  PutFile(package_, BuildPackage(pk));
  const std::string p = dir_ + "\\Prog";
  CreateDirectoryA(p.c_str(), nullptr);
  PutFile(p + "\\blocker", "a file where a folder should be");
  EXPECT_ANY_THROW(InstallSections({Section("<InstallDir>", pk[0]), Section("<InstallDir>\\B", pk[1]),
                                    Section("<InstallDir>\\blocker\\Sub", pk[2])},
                                   env_, log_, "UnSections", true, package_));
  EXPECT_EQ(FileText(p + "\\blocker"), "a file where a folder should be");
  EXPECT_EQ(ProfileString(log_, "UnSections", "UnFiles"), "1");
  EXPECT_EQ(ProfileString(log_, "UnSectionsBDE", "UnFiles"), "1");
  EXPECT_EQ(ProfileString(log_, "UnSectionsBDE", "UnFile1Path"), p + "\\B\\b.txt");
}

TEST_F(InstallFiles, EmptySectionListWritesNothing) {
  InstallSections({}, env_, log_, "UnSections", true, package_);
  EXPECT_FALSE(FileExists(log_));
}

TEST(InstallDisk, FreeSpaceAndSizeText) {
  EXPECT_GT(DiskFreeSpace("C:\\windows"), 0);
  EXPECT_EQ(DiskFreeSpace(""), -1);
  EXPECT_EQ(SizeText(0, false), "0 B");
  EXPECT_EQ(SizeText(-1, true), "0 KB");
  char decimal[8] = {0};
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal, sizeof decimal);
  EXPECT_EQ(SizeText(1536, false), std::string("1") + decimal[0] + "5 KB");
}

}  // namespace
