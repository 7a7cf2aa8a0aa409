// The uninstall log writer under wine64: layout and order, in-place rewrites, erased
// sections, reopening, the file on disk complete after every write, a log that cannot be
// written, the choice of DelList.lst / DelList<n>.lst, and agreement with the platform's
// own INI functions (the uninstaller's reader, and the main window's "Dialog" keys).
#include <windows.h>

#include <gtest/gtest.h>

#include "setup/log/UninstallLog.h"
#include "setup/log/UninstallLogReader.h"
#include "tests/win/setup_install_support.h"

namespace {

using namespace install_test;

class UninstallLog : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshFolder("log");
    path_ = dir_ + "\\DelList.lst";
  }
  std::string dir_, path_;
};

TEST_F(UninstallLog, LayoutOrderAndInPlaceRewrite) {
  {
    TUninstallLog log(path_);
    log.WriteString("UnParvane", "Title", "Příklad");
    log.WriteInteger("UnDir", "UnDirs", 0);
    log.WriteInteger("UnSections", "UnFiles", 0);
    log.WriteInteger("UnSectionsBDE", "UnFiles", 0);
    log.WriteString("UnSections", "UnFile1Path", "C:\\P\\a.txt");
    log.WriteString("UnSections", "UnFile1BackUp", "");
    log.WriteInteger("unsections", "UNFILES", 1);  // names match without regard to case
    log.WriteInteger("UnDir", "UnDirs", 12345678901LL);
  }
  EXPECT_EQ(FileText(path_),
            "[UnParvane]\r\nTitle=Příklad\r\n"
            "\r\n[UnDir]\r\nUnDirs=12345678901\r\n"
            "\r\n[UnSections]\r\nUnFiles=1\r\nUnFile1Path=C:\\P\\a.txt\r\nUnFile1BackUp=\r\n"
            "\r\n[UnSectionsBDE]\r\nUnFiles=0\r\n");
  EXPECT_EQ(ProfileString(path_, "UnSections", "UnFile1Path"), "C:\\P\\a.txt");
  EXPECT_EQ(ProfileString(path_, "UnSections", "UnFile1BackUp"), "");
}

TEST_F(UninstallLog, ErasedSectionComesBackAtTheEnd) {
  TUninstallLog log(path_);
  log.WriteString("A", "k", "1");
  log.WriteString("B", "k", "2");
  log.WriteString("A", "j", "3");
  log.EraseSection("A");
  EXPECT_FALSE(log.SectionExists("A"));
  EXPECT_EQ(FileText(path_), "[B]\r\nk=2\r\n");
  log.WriteString("A", "k", "4");
  log.Close();
  EXPECT_EQ(FileText(path_), "[B]\r\nk=2\r\n\r\n[A]\r\nk=4\r\n");
  EXPECT_EQ(log.ReadString("A", "j", "none"), "none");
  log.EraseSection("missing");  // nothing to do
  EXPECT_EQ(log.ReadString("B", "K"), "2");
}

TEST_F(UninstallLog, ReopeningKeepsWhatEarlierStepsWrote) {
  {
    TUninstallLog log(path_);
    log.WriteInteger("UnRegs", "UnRegKeys", 0);
    log.WriteString("UnRegs", "UnReg1Key", "HKEY_CURRENT_USER\\Software\\X");
    log.WriteInteger("UnRegs", "UnRegKeys", 1);
  }
  {
    TUninstallLog log(path_);
    EXPECT_EQ(log.ReadString("UnRegs", "UnReg1Key"), "HKEY_CURRENT_USER\\Software\\X");
    log.WriteString("UnGroups", "UnGroupName", "Skupina");
    log.WriteString("UnRegs", "UnReg2Key", "HKEY_CURRENT_USER\\Software\\Y");
  }
  const LogText text = ReadLog(path_);
  const LogText expected = {
      {"UnRegs",
       {{"UnRegKeys", "1"}, {"UnReg1Key", "HKEY_CURRENT_USER\\Software\\X"},
        {"UnReg2Key", "HKEY_CURRENT_USER\\Software\\Y"}}},
      {"UnGroups", {{"UnGroupName", "Skupina"}}}};
  EXPECT_EQ(text, expected);
}

TEST_F(UninstallLog, PlatformWritesAfterOursAndWeReadTheirs) {
  {
    TUninstallLog log(path_);
    log.WriteString("UnParvane", "Title", "T");
    log.WriteInteger("UnDir", "UnDirs", 0);
  }
  // The main window's "Dialog" keys may be written with the platform's INI functions.
  WritePrivateProfileStringA("UnParvane", "Dialog1", "Odinstalovat", path_.c_str());
  WritePrivateProfileStringA("UnParvane", "Dialog2", "Zrušit", path_.c_str());
  EXPECT_EQ(ProfileString(path_, "UnParvane", "Title"), "T");
  EXPECT_EQ(ProfileString(path_, "UnDir", "UnDirs"), "0");
  EXPECT_EQ(ProfileString(path_, "UnParvane", "Dialog2"), "Zrušit");
  {
    TUninstallLog log(path_);
    EXPECT_EQ(log.ReadString("UnParvane", "Dialog1"), "Odinstalovat");
    log.WriteInteger("UnDir", "UnDirs", 2);
  }
  EXPECT_EQ(ProfileString(path_, "UnParvane", "Dialog2"), "Zrušit");
  EXPECT_EQ(ProfileString(path_, "UnDir", "UnDirs"), "2");
}

// A log with duplicate keys, a comment and a key without '=': we read the key the platform
// reads, we change the line the platform reads, and we read what the platform changed.
TEST_F(UninstallLog, DuplicatesAsThePlatformReadsThem) {
  PutFile(path_, "[S]\r\nKey=first\r\nKEY=second\r\n;Note=x\r\nBare\r\nBare=later\r\n");
  const char* keys[] = {"Key", "key", "Note", "Bare"};
  {
    TUninstallLog log(path_);
    for (const char* key : keys)
      EXPECT_EQ(log.ReadString("S", key, "<missing>"), ProfileString(path_, "S", key)) << key;
    log.WriteString("s", "KEY", "ours");
  }
  EXPECT_EQ(ProfileString(path_, "S", "Key"), "ours");
  EXPECT_EQ(FileText(path_), "[S]\r\nKey=ours\r\nKEY=second\r\n;Note=x\r\nBare\r\nBare=later\r\n");
  WritePrivateProfileStringA("S", "key", "theirs", path_.c_str());
  TUninstallLogReader reader;
  ASSERT_EQ(reader.Load(path_), TLogFileStatus::kOk);
  EXPECT_EQ(reader.ReadString("S", "Key"), "theirs");
  EXPECT_EQ(reader.ReadString("S", "Key"), ProfileString(path_, "S", "Key"));
}

// Interleaved writes to an earlier section and the last one, as the file step does with
// UnSections and UnSectionsBDE: the file on disk is the whole log after every write.
TEST_F(UninstallLog, CompleteOnDiskAfterEveryWrite) {
  TUninstallLog log(path_);
  LogText expected = {{"UnSections", {}}, {"UnSectionsBDE", {}}};
  auto write = [&](size_t s, const std::string& key, const std::string& value) {
    log.WriteString(expected[s].name, key, value);
    expected[s].keys.emplace_back(key, value);
  };
  write(0, "UnFiles", "0");
  write(1, "UnFiles", "0");
  for (int i = 1; i <= 400; ++i) {
    const size_t s = (i % 7 == 0) ? 1 : 0;
    write(s, "UnFile" + std::to_string(i) + "Path", "C:\\Program\\Soubor " + std::to_string(i));
    if (i % 50 == 0 || i < 20) {
      ASSERT_EQ(ReadLog(path_), expected) << "after file " << i;
    }
  }
  log.WriteInteger("UnSections", "UnFiles", 343);
  expected[0].keys[0].second = "343";
  log.Close();
  EXPECT_EQ(ReadLog(path_), expected);
  EXPECT_FALSE(log.Failed());
}

// A long section behind the one that grows: writes may wait, but Close puts all on disk
// and the content is exact.
TEST_F(UninstallLog, LongTailIsFlushedByClose) {
  TUninstallLog log(path_);
  log.WriteInteger("Front", "n", 0);
  for (int i = 0; i < 2000; ++i) log.WriteString("Back", "k" + std::to_string(i), std::string(40, 'v'));
  for (int i = 0; i < 100; ++i) log.WriteString("Front", "f" + std::to_string(i), "x");
  log.Close();
  const LogText text = ReadLog(path_);
  ASSERT_EQ(text.size(), 2u);
  EXPECT_EQ(text[0].keys.size(), 101u);
  EXPECT_EQ(text[1].keys.size(), 2000u);
  EXPECT_EQ(ProfileString(path_, "Front", "f99"), "x");
}

TEST_F(UninstallLog, UnwritableLogFailsQuietly) {
  const std::string bad = dir_ + "\\no such folder\\DelList.lst";
  TUninstallLog log(bad);
  log.WriteString("UnParvane", "Title", "T");
  log.Close();
  EXPECT_TRUE(log.Failed());
  EXPECT_EQ(log.ReadString("UnParvane", "Title"), "T");
  EXPECT_FALSE(FileExists(bad));
}

TEST_F(UninstallLog, AFileThatCannotBeReadIsNotWrittenOver) {
  PutFile(path_, "[Other]\r\nkey=kept\r\n");
  HANDLE lock = CreateFileA(path_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);  // no sharing: nobody reads it
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  {
    TUninstallLog log(path_);
    log.WriteString("UnParvane", "Title", "T");
    log.Close();
    EXPECT_TRUE(log.Failed());
  }
  CloseHandle(lock);
  EXPECT_EQ(FileText(path_), "[Other]\r\nkey=kept\r\n");
}

TEST_F(UninstallLog, NothingWrittenCreatesNoFile) {
  { TUninstallLog log(path_); }
  EXPECT_FALSE(FileExists(path_));
}

TEST_F(UninstallLog, ChoosesTheFirstFreeName) {
  EXPECT_EQ(ChooseUninstallLogName(dir_), dir_ + "\\DelList.lst");
  PutFile(dir_ + "\\DelList.lst", "first");
  EXPECT_EQ(ChooseUninstallLogName(dir_), dir_ + "\\DelList1.lst");
  PutFile(dir_ + "\\DelList1.lst", "second");
  CreateDirectoryA((dir_ + "\\DelList2.lst").c_str(), nullptr);  // taken by a folder
  EXPECT_EQ(ChooseUninstallLogName(dir_), dir_ + "\\DelList3.lst");
  EXPECT_EQ(FileText(dir_ + "\\DelList.lst"), "first");
}

}  // namespace
