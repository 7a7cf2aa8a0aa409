// The temporary folder's end: it stays held (so it cannot be renamed away and a link put in
// its place) until just before it is removed, is removed with everything in it, and a folder
// that took its place is left alone; and a command the shell starts without handing back a
// process is reported as a failing wait before the folder goes.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "extractor/core/Messages.h"
#include "extractor/work/Launch_win.h"
#include "extractor/work/Run_win.h"
#include "extractor/work/TempFolder_win.h"
#include "tests/native/extractor_fake_asking.h"
#include "tests/win/extractor_testutil_win.h"

namespace sfx {
namespace {

using sfxtest::Exists;
using sfxtest::Folder;
using sfxtest::RemoveTree;
using sfxtest::WriteBytes;

// A fresh, empty folder under the test's folder.
std::string FreshBase(const char* name) {
  std::string base = Folder() + "\\" + name;
  RemoveTree(base);
  CreateDirectoryA(base.c_str(), nullptr);
  return base;
}

struct TempRun {
  sfx::Run run;
  FakeAsking asking;
  char destination[kMaxPath] = {};
  std::string folder;

  explicit TempRun(const std::string& base) {
    run.ask = &asking;
    run.heap = GetProcessHeap();
    run.destination = destination;
    char made[kMaxPath];
    EXPECT_EQ(MakeTempFolder(run, base.c_str(), made), 0);
    folder = made;
    std::strcpy(destination, made);
    run.remove_temp = true;
  }
};

TEST(ExtractorCleanup, TheFolderStaysHeldUntilItsRemoval) {
  const std::string base = FreshBase("held");
  TempRun t(base);
  CreateDirectoryA((t.folder + "\\sub").c_str(), nullptr);
  WriteBytes(t.folder + "\\sub\\a.txt", "a");
  WriteBytes(t.folder + "\\b.txt", "b");
  SetFileAttributesA((t.folder + "\\b.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  // The check before the folder is emptied keeps the hold (it used to let go here, before the
  // folder was emptied). Windows then refuses to rename the folder away; wine does not
  // enforce that for folders, so the hold itself is what is looked at.
  ASSERT_TRUE(IsOurTempFolder(t.run, t.folder.c_str()));
  EXPECT_TRUE(t.run.temp.handle.Valid());
  // Removed with everything in it, and let go.
  DeleteTempFolder(t.run);
  EXPECT_FALSE(Exists(t.folder));
  EXPECT_FALSE(t.run.temp.handle.Valid());
}

TEST(ExtractorCleanup, AFolderPutInItsPlaceIsLeftAlone) {
  const std::string base = FreshBase("swapped");
  TempRun t(base);
  WriteBytes(t.folder + "\\ours.txt", "ours");
  // Once let go, the folder is renamed away and another one takes its name.
  ReleaseTempFolder(t.run);
  const std::string away = base + "\\away";
  ASSERT_TRUE(MoveFileA(t.folder.c_str(), away.c_str()));
  ASSERT_TRUE(CreateDirectoryA(t.folder.c_str(), nullptr));
  WriteBytes(t.folder + "\\theirs.txt", "theirs");
  EXPECT_FALSE(HoldTempFolderAgain(t.run, t.folder.c_str()));
  EXPECT_FALSE(IsOurTempFolder(t.run, t.folder.c_str()));
  DeleteTempFolder(t.run);
  EXPECT_TRUE(Exists(t.folder + "\\theirs.txt"));
  EXPECT_TRUE(Exists(away + "\\ours.txt"));
}

TEST(ExtractorCleanup, TheSameFolderIsHeldAgain) {
  const std::string base = FreshBase("again");
  TempRun t(base);
  ReleaseTempFolder(t.run);
  EXPECT_TRUE(MoveFileA(t.folder.c_str(), (base + "\\x").c_str()));
  EXPECT_TRUE(MoveFileA((base + "\\x").c_str(), t.folder.c_str()));
  ASSERT_TRUE(HoldTempFolderAgain(t.run, t.folder.c_str()));
  EXPECT_TRUE(t.run.temp.handle.Valid());
  DeleteTempFolder(t.run);
  EXPECT_FALSE(Exists(t.folder));
}

// A self-extracting file in memory whose header holds only `command`.
std::vector<uint8_t> HeaderWithCommand(const std::string& command) {
  std::vector<uint8_t> b = sfxtest::ProgramImage();
  auto put16 = [&b](size_t at, uint32_t v) { sfxtest::Put16(b, at, v); };
  auto put32 = [&b](size_t at, uint32_t v) { sfxtest::Put32(b, at, v); };
  const size_t h = b.size();
  b.resize(h + 44, 0);
  std::memcpy(&b[h], "KvTr", 4);
  put32(h + 34, 0xFFFFFFFF);
  put16(h + 18, 1);  // the command runs
  b.insert(b.end(), command.begin(), command.end());
  b.push_back(0);
  const uint32_t empty = static_cast<uint32_t>(b.size() - h);
  b.push_back(0);
  for (uint32_t f : {20u, 22u, 24u, 26u, 28u, 30u, 32u, 38u, 40u, 42u}) put16(h + f, empty);
  put16(h + 4, static_cast<uint32_t>(b.size() - h));
  b.resize(b.size() + 22, 0);  // room for an end record
  return b;
}

// The shell opened the file in a program that was running already: success, no process.
BOOL WINAPI OpenedWithoutProcess(SHELLEXECUTEINFOA* info) {
  info->hProcess = nullptr;
  info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
  return TRUE;
}

TEST(ExtractorCleanup, ACommandStartedWithoutAProcessIsAFailingWait) {
  const std::string base = FreshBase("noprocess");
  TempRun t(base);
  WriteBytes(t.folder + "\\setup.exe", "not run");
  std::vector<uint8_t> file = HeaderWithCommand("setup.exe /q");
  ASSERT_EQ(ReadSfxHeader(file.data(), static_cast<uint32_t>(file.size()), &t.run.header), 0);
  ASSERT_STREQ(t.run.header.Command(), "setup.exe /q");
  bool folder_there_when_asked = false;
  t.asking.on_question = [&] { folder_there_when_asked = Exists(t.folder + "\\setup.exe"); };
  EXPECT_EQ(RunCommandWith(t.run, OpenedWithoutProcess), 1);
  // Message 31 with the system's text and note 32, as a warning box: the user says when the
  // folder may go, and it is still there while the box is up.
  ASSERT_EQ(t.asking.seen.size(), 1u);
  const std::string& seen = t.asking.seen[0];
  EXPECT_EQ(seen.rfind(std::string("error: ") + t.run.title + " - " + MessageText(kMsgError) + " | - | " +
                           MessageText(kMsgWaitProcess), 0), 0u) << seen;
  const std::string note = MessageText(kMsgWaitNote);
  EXPECT_EQ(seen.substr(seen.size() - note.size()), note);
  EXPECT_TRUE(folder_there_when_asked);
  EXPECT_EQ(t.run.abort.load(), 1);
  // The run then deletes it (the entry does so for every failed command).
  DeleteTempFolder(t.run);
  EXPECT_FALSE(Exists(t.folder));
}

}  // namespace
}  // namespace sfx
