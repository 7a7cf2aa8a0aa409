// Programs run at the end, under wine: started with and without waiting (the marker
// program writes what it got), documents opened by their associated program, the
// 255-character cut, over-long tokens, and the restart through its seam.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/script/ItemLists.h"
#include "setup/script/Macros.h"
#include "setup/system/CommandLine_win.h"
#include "setup/system/Restart_win.h"
#include "setup/system/RunPrograms_win.h"
#include "tests/win/setup_system_testutil.h"

namespace {

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// Waits up to 20 s for a file to appear.
bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 400; ++i) {
    if (systest::FileExists(path)) return true;
    Sleep(50);
  }
  return false;
}

// The lines of a marker that start with prefix, without it.
std::vector<std::string> MarkerLines(const std::string& marker, const std::string& prefix) {
  const std::string text = systest::ReadFile(marker);
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line.substr(prefix.size()));
    pos = end + 1;
  }
  return lines;
}

class RunTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = systest::FreshFolder("run");
    helper_ = systest::ProgramDir() + "\\setup_run_marker.exe";
    ASSERT_TRUE(systest::FileExists(helper_)) << helper_;
  }
  void TearDown() override {
    systest::DeleteKeyTree(HKEY_CLASSES_ROOT, ".pvrun");
    systest::DeleteKeyTree(HKEY_CLASSES_ROOT, "Parvane.RunDocument");
  }
  std::string root_;
  std::string helper_;
  TExpander macros_;  // what the actions expand with
};

TEST_F(RunTest, StartProcessWaitsAndGivesTheExitCode) {
  const std::string marker = root_ + "\\wait.txt";
  const int32_t code = StartProcess(Quote(helper_) + " " + Quote(marker) + " 7 300", 1, true);
  EXPECT_EQ(code, 7);
  EXPECT_TRUE(systest::FileExists(marker));  // already there: the process has ended
}

// Leaves the file that a marker program started with "until=<file>" waits for.
void Release(const std::string& gate) { systest::WriteFile(gate, ""); }

TEST_F(RunTest, StartProcessWithoutWaitingReportsStillActive) {
  const std::string marker = root_ + "\\nowait.txt";
  const std::string gate = root_ + "\\nowait.go";
  // The program is held until the gate file appears: it cannot have ended on its own.
  const int32_t code = StartProcess(Quote(helper_) + " " + Quote(marker) + " 0 " + Quote("until=" + gate), 1, false);
  EXPECT_EQ(code, kProcessStillActive);
  EXPECT_FALSE(systest::FileExists(marker));
  Release(gate);
  EXPECT_TRUE(WaitForFile(marker));
}

TEST_F(RunTest, AProgramThatCannotStartGivesMinusOne) {
  EXPECT_EQ(StartProcess(Quote(root_ + "\\missing.exe"), 1, true), kProcessNotStarted);
  EXPECT_FALSE(RunProgram(root_ + "\\missing.exe", 1, true));
}

TEST_F(RunTest, TheWindowStateIsPassedAsItsLow16Bits) {
  const std::string marker = root_ + "\\show.txt";
  ASSERT_TRUE(RunProgram(Quote(helper_) + " " + Quote(marker) + " 0 0", 0x10007, true));
  EXPECT_EQ(MarkerLines(marker, "show="), std::vector<std::string>{"7 uses=1"});
}

TEST_F(RunTest, RunItemsQuotesEveryPartAndGoesOnWithoutWaiting) {
  macros_.Set(TMacro::InstallDir, systest::ProgramDir());
  const std::string slow = root_ + "\\slow.txt";
  const std::string gate = root_ + "\\slow.go";
  const std::string quick = root_ + "\\quick.txt";
  TRunItems runs;
  // The first program is held until the gate file appears, which only the test makes.
  runs.Add(TRunItem{"<InstallDir>\\setup_run_marker.exe " + Quote(slow) + " 0 " + Quote("until=" + gate), 1, false, ""});
  runs.Add(TRunItem{root_ + "\\missing.exe /x", 1, true, ""});  // skipped silently
  runs.Add(TRunItem{Quote(helper_) + " " + Quote(quick) + " 3 0 \"two words\" /setup", 1, true, ""});
  EXPECT_TRUE(RunItems(runs, macros_));
  // The second program ended while the first, started without waiting, still runs.
  EXPECT_TRUE(systest::FileExists(quick));
  EXPECT_FALSE(systest::FileExists(slow));
  EXPECT_EQ(MarkerLines(quick, "cmdline="),
            std::vector<std::string>{Quote(helper_) + " " + Quote(quick) +
                                     " \"3\" \"0\" \"two words\" \"/setup\""});
  const std::vector<std::string> args = {quick, "3", "0", "two words", "/setup"};
  EXPECT_EQ(MarkerLines(quick, "arg="), args);
  Release(gate);
  EXPECT_TRUE(WaitForFile(slow));
}

TEST_F(RunTest, ADocumentIsOpenedByItsAssociatedProgram) {
  // .pvrun documents open with the marker program.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ".pvrun", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>("Parvane.RunDocument"), 20);
  RegCloseKey(key);
  const std::string command = Quote(helper_) + " \"%1\"";
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "Parvane.RunDocument\\shell\\open\\command", 0, nullptr, 0,
                            KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                 static_cast<DWORD>(command.size() + 1));
  RegCloseKey(key);

  const std::string document = root_ + "\\readme.pvrun";
  systest::WriteFile(document, "text");
  const std::string line = BuildCommandLine(document);
  const std::string tail = "\" " + Quote(document);
  ASSERT_GT(line.size(), tail.size());
  EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
  EXPECT_TRUE(systest::SameTextA(PathFileName(CommandToken(line, 0)), "setup_run_marker.exe")) << line;

  ASSERT_TRUE(RunProgram(document, 1, true));
  EXPECT_EQ(MarkerLines(document + ".marker", "arg="), std::vector<std::string>{document});
}

TEST_F(RunTest, AProgramFileIsStartedItself) {
  EXPECT_EQ(BuildCommandLine(helper_ + " a"), Quote(helper_) + " \"a\"");
  // A document without any associated program gets no program: it cannot start.
  const std::string orphan = root_ + "\\data.pvnothing";
  systest::WriteFile(orphan, "x");
  EXPECT_EQ(BuildCommandLine(orphan), "\"\" " + Quote(orphan));
  EXPECT_FALSE(RunProgram(orphan, 1, true));
}

TEST_F(RunTest, CommandLinesAreCutAt255Characters) {
  const std::string marker = root_ + "\\cut.txt";
  std::string line = Quote(helper_) + " " + Quote(marker) + " 0 0 ";
  line += std::string(300 - line.size(), 'z');
  ASSERT_EQ(line.size(), 300u);
  ASSERT_NE(StartProcess(line, 1, true), kProcessNotStarted);
  EXPECT_EQ(MarkerLines(marker, "cmdline="), std::vector<std::string>{line.substr(0, 255)});
}

TEST_F(RunTest, OverLongTokensAreCutNotOverrun) {
  // A 600-character program name: cut to 255 characters, which name no program.
  EXPECT_FALSE(RunProgram(root_ + "\\" + std::string(600, 'p') + ".exe /x", 1, true));
  // A long argument: the token is cut, then the command line; the program still starts.
  const std::string marker = root_ + "\\long.txt";
  ASSERT_TRUE(RunProgram(Quote(helper_) + " " + Quote(marker) + " 0 0 " + std::string(1000, 'a'), 1, true));
  const std::vector<std::string> cmdline = MarkerLines(marker, "cmdline=");
  ASSERT_EQ(cmdline.size(), 1u);
  EXPECT_EQ(cmdline[0].size(), 255u);
}

// The restart, with a test function instead of the reboot request.
std::vector<std::string> g_calls;
int FakeNt() { return 4; }
int FakeWindows95() { return 2; }
void FakePrivilege(bool enable) { g_calls.push_back(enable ? "privilege on" : "privilege off"); }
bool FakeExit(uint32_t flags, uint32_t reason) {
  g_calls.push_back("exit " + std::to_string(flags) + " " + std::to_string(reason));
  return true;
}

TEST(Restart, NtFamilyTakesTheShutdownPrivilegeAroundTheReboot) {
  g_calls.clear();
  RestartWindows(TRestartSystem{FakeNt, FakePrivilege, FakeExit});
  const std::vector<std::string> expected = {"privilege on", "exit 2 0", "privilege off"};
  EXPECT_EQ(g_calls, expected);
}

TEST(Restart, Windows95FamilyOnlyAsksForTheReboot) {
  g_calls.clear();
  RestartWindows(TRestartSystem{FakeWindows95, FakePrivilege, FakeExit});
  EXPECT_EQ(g_calls, std::vector<std::string>{"exit 2 0"});
}

TEST(Restart, RealSystemPartsAreThePlatformsOwn) {
  EXPECT_EQ(PlatformKind(), 4);  // wine reports the NT family
  const TRestartSystem& real = RealRestartSystem();
  EXPECT_EQ(real.PlatformKind, &PlatformKind);
  EXPECT_EQ(real.SetShutdownPrivilege, &SetShutdownPrivilege);
}

bool ShutdownPrivilegeEnabled() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  LUID luid;
  LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &luid);
  PRIVILEGE_SET set;
  set.PrivilegeCount = 1;
  set.Control = PRIVILEGE_SET_ALL_NECESSARY;
  set.Privilege[0].Luid = luid;
  set.Privilege[0].Attributes = 0;
  BOOL enabled = FALSE;
  PrivilegeCheck(token, &set, &enabled);
  CloseHandle(token);
  return enabled != FALSE;
}

TEST(Restart, SetShutdownPrivilegeSwitchesThePrivilege) {
  SetShutdownPrivilege(true);
  EXPECT_TRUE(ShutdownPrivilegeEnabled());
  SetShutdownPrivilege(false);
  EXPECT_FALSE(ShutdownPrivilegeEnabled());
}

}  // namespace
