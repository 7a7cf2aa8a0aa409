// Program groups over DDE under wine: the commands in their order against a recording DDE
// server of the test's own (in a second thread), the log's group name also without any
// server, the real group made by wine's shell (the PROGMAN server of its desktop process),
// and the list of program folders.
#include <windows.h>
#include <ddeml.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "setup/script/ItemLists.h"
#include "setup/script/Macros.h"
#include "setup/system/ProgramGroup_win.h"
#include "tests/win/setup_system_testutil.h"

namespace {

// A DDE server that records every execute command and rejects those that contain "Reject".
class TRecordingServer {
 public:
  explicit TRecordingServer(const char* service) : service_(service) {
    InitializeCriticalSection(&lock_);
    ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    current_ = this;
    thread_ = CreateThread(nullptr, 0, &TRecordingServer::Main, this, 0, &threadId_);
    WaitForSingleObject(ready_, 10000);
  }
  ~TRecordingServer() {
    PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
    WaitForSingleObject(thread_, 10000);
    CloseHandle(thread_);
    CloseHandle(ready_);
    DeleteCriticalSection(&lock_);
    current_ = nullptr;
  }
  std::vector<std::string> Commands() {
    EnterCriticalSection(&lock_);
    std::vector<std::string> copy = commands_;
    LeaveCriticalSection(&lock_);
    return copy;
  }

 private:
  static DWORD WINAPI Main(void* arg) {
    TRecordingServer& self = *static_cast<TRecordingServer*>(arg);
    DWORD instance = 0;
    if (DdeInitializeA(&instance, &TRecordingServer::Callback, APPCLASS_STANDARD, 0) != DMLERR_NO_ERROR) {
      SetEvent(self.ready_);
      return 1;
    }
    HSZ name = DdeCreateStringHandleA(instance, self.service_, CP_WINANSI);
    DdeNameService(instance, name, nullptr, DNS_REGISTER);
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists from here
    SetEvent(self.ready_);
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    DdeNameService(instance, name, nullptr, DNS_UNREGISTER);
    DdeFreeStringHandle(instance, name);
    DdeUninitialize(instance);
    return 0;
  }

  static HDDEDATA CALLBACK Callback(UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
    TRecordingServer* self = current_;
    switch (type) {
      case XTYP_CONNECT:
        return reinterpret_cast<HDDEDATA>(static_cast<INT_PTR>(TRUE));
      case XTYP_EXECUTE: {
        char buffer[2048] = {};
        DdeGetData(data, reinterpret_cast<LPBYTE>(buffer), sizeof buffer - 1, 0);
        const std::string command(buffer);
        EnterCriticalSection(&self->lock_);
        self->commands_.push_back(command);
        LeaveCriticalSection(&self->lock_);
        const bool reject = command.find("Reject") != std::string::npos;
        return reinterpret_cast<HDDEDATA>(static_cast<INT_PTR>(reject ? DDE_FNOTPROCESSED : DDE_FACK));
      }
      default:
        return nullptr;
    }
  }

  static TRecordingServer* current_;
  const char* service_;
  CRITICAL_SECTION lock_;
  HANDLE ready_ = nullptr;
  HANDLE thread_ = nullptr;
  DWORD threadId_ = 0;
  std::vector<std::string> commands_;
};
TRecordingServer* TRecordingServer::current_ = nullptr;

const char kTestService[] = "ParvaneTestProgMan";

class GroupTest : public testing::Test {
 protected:
  void SetUp() override {
    log_ = systest::FreshFolder("group") + "\\DelList.lst";
    program_ = systest::ProgramDir() + "\\setup_group_dde_test.exe";
  }
  void TearDown() override { ProgManService = "PROGMAN"; }
  std::string log_;
  std::string program_;  // a file that exists
  TExpander macros_;  // what the actions expand with
};

TEST_F(GroupTest, CommandsGoOutInTheirOrder) {
  TRecordingServer server(kTestService);
  ProgManService = kTestService;
  EXPECT_TRUE(CreateProgramGroup("Group \x8A", {"C:\\A\\a.exe", "Alpha", "C:\\B\\b.exe", "Beta", "odd"}));
  const std::vector<std::string> expected = {
      "[CreateGroup(\"Group \x8A\")]", "[AddItem(\"C:\\A\\a.exe\",\"Alpha\")]",
      "[AddItem(\"C:\\B\\b.exe\",\"Beta\")]", "[Reload(\"Group \x8A\")]", "[ExitProgman(1)]"};
  EXPECT_EQ(server.Commands(), expected);
}

TEST_F(GroupTest, ARejectedGroupGetsNoItemsButIsReloadedAndTheManagerEnded) {
  TRecordingServer server(kTestService);
  ProgManService = kTestService;
  EXPECT_FALSE(CreateProgramGroup("Reject", {"C:\\A\\a.exe", "Alpha"}));
  const std::vector<std::string> expected = {"[CreateGroup(\"Reject\")]", "[Reload(\"Reject\")]",
                                             "[ExitProgman(1)]"};
  EXPECT_EQ(server.Commands(), expected);
}

TEST_F(GroupTest, QuotesInNamesAreSentAsTheyAre) {
  TRecordingServer server(kTestService);
  ProgManService = kTestService;
  CreateProgramGroup("Say \"hi\"", {"C:\\A\\a.exe", "Item \"1\""});
  const std::vector<std::string> commands = server.Commands();
  ASSERT_GE(commands.size(), 2u);
  EXPECT_EQ(commands[0], "[CreateGroup(\"Say \"hi\"\")]");
  EXPECT_EQ(commands[1], "[AddItem(\"C:\\A\\a.exe\",\"Item \"1\"\")]");
}

TEST_F(GroupTest, ApplyGroupItemsSkipsMissingProgramsAndLogsTheGroup) {
  TRecordingServer server(kTestService);
  ProgManService = kTestService;
  macros_.Set(TMacro::AppTitle, "Parvane Demo");
  macros_.Set(TMacro::InstallDir, systest::ProgramDir());
  TGroupItems groups;
  groups.SetGroupName("<AppTitle>");
  groups.Add(TGroupItem{"Test", "<InstallDir>\\setup_group_dde_test.exe", ""});
  groups.Add(TGroupItem{"Notepad", "notepad.exe", ""});                 // no folder: kept
  groups.Add(TGroupItem{"Missing", "C:\\Missing\\x.exe", ""});          // skipped
  groups.Add(TGroupItem{"Args", program_ + " /s", ""});                 // checked as one name
  EXPECT_TRUE(ApplyGroupItems(groups, groups.GroupName(), macros_, log_, "UnGroups"));
  const std::vector<std::string> expected = {
      "[CreateGroup(\"Parvane Demo\")]", "[AddItem(\"" + program_ + "\",\"Test\")]",
      "[AddItem(\"notepad.exe\",\"Notepad\")]", "[Reload(\"Parvane Demo\")]", "[ExitProgman(1)]"};
  EXPECT_EQ(server.Commands(), expected);
  EXPECT_EQ(systest::LogSection(log_, "UnGroups"), "UnGroupName=Parvane Demo");
}

TEST_F(GroupTest, WithoutAServerTheGroupIsStillLogged) {
  ProgManService = "ParvaneNobodyAnswers";
  TGroupItems groups;
  groups.SetGroupName("Lonely Group");
  groups.Add(TGroupItem{"Test", program_, ""});
  const DWORD start = GetTickCount();
  EXPECT_TRUE(ApplyGroupItems(groups, groups.GroupName(), macros_, log_, "UnGroups"));
  RecordProperty("milliseconds", static_cast<int>(GetTickCount() - start));
  EXPECT_EQ(systest::LogSection(log_, "UnGroups"), "UnGroupName=Lonely Group");
  EXPECT_FALSE(CreateProgramGroup("Lonely Group", {program_, "Test"}));
}

// The shell shows a new group in a folder window of its own, a separate explorer process
// that would outlive the test (and hold its output open, so ctest would wait for it): the
// window is closed again, and its process ended if it does not go within 5 s.
struct WindowSearch {
  const char* title;
  HWND found;
};

BOOL CALLBACK FindTitledWindow(HWND window, LPARAM param) {
  WindowSearch& search = *reinterpret_cast<WindowSearch*>(param);
  char text[512] = {};
  GetWindowTextA(window, text, sizeof text);
  if (IsWindowVisible(window) && std::strstr(text, search.title) != nullptr) {
    search.found = window;
    return FALSE;
  }
  return TRUE;
}

void CloseFolderWindow(const char* title) {
  for (int i = 0; i < 100; ++i) {  // the window comes up a little after the command
    WindowSearch search{title, nullptr};
    EnumWindows(&FindTitledWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) {
      DWORD pid = 0;
      GetWindowThreadProcessId(search.found, &pid);
      HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
      PostMessageA(search.found, WM_CLOSE, 0, 0);
      if (process != nullptr) {
        if (WaitForSingleObject(process, 5000) != WAIT_OBJECT_0) TerminateProcess(process, 0);
        CloseHandle(process);
      }
      return;
    }
    Sleep(100);
  }
}

// The shell's own server: wine's desktop process (explorer.exe /desktop, which wine starts
// by itself for the first program of a prefix that uses windows; it needs an X display,
// which scripts/test provides with Xvfb) answers PROGMAN and makes the group a folder of
// the start menu's programs, each item a link in it.
TEST_F(GroupTest, TheShellCreatesTheGroupAsAStartMenuFolder) {
  {
    TProgMan probe;
    ASSERT_TRUE(probe.Connected()) << "no PROGMAN server: is wine's desktop process running "
                                      "(explorer.exe /desktop needs DISPLAY)?";
  }
  char programs[MAX_PATH] = {};
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_PROGRAMS, nullptr, 0, programs), S_OK);
  const std::string folder = std::string(programs) + "\\Parvane Test Group";
  systest::RemoveTree(folder);
  EXPECT_TRUE(CreateProgramGroup("Parvane Test Group", {program_, "Parvane Tool"}));
  CloseFolderWindow("Parvane Test Group");
  EXPECT_TRUE(systest::FolderExists(folder)) << folder;
  EXPECT_TRUE(systest::FileExists(folder + "\\Parvane Tool.lnk"));
  systest::RemoveTree(folder);
}

// ListProgramFolders reads the PROGRAMS shell folder through the registry reader it is given.
class FakeShellFolders : public TRegistryReader {
 public:
  explicit FakeShellFolders(std::string programs) : programs_(std::move(programs)) {}
  bool ReadString(TRegRoot, const std::string&, const std::string& name, std::string& value) const override {
    if (_stricmp(name.c_str(), "PROGRAMS") != 0) return false;
    value = programs_;
    return true;
  }

 private:
  std::string programs_;
};

TEST_F(GroupTest, ListProgramFoldersTakesPlainFoldersOnly) {
  const std::string programs = systest::FreshFolder("programs");
  CreateDirectoryA((programs + "\\Accessories").c_str(), nullptr);
  CreateDirectoryA((programs + "\\StartUp").c_str(), nullptr);
  CreateDirectoryA((programs + "\\.hidden").c_str(), nullptr);
  CreateDirectoryA((programs + "\\Marked").c_str(), nullptr);
  SetFileAttributesA((programs + "\\Marked").c_str(), FILE_ATTRIBUTE_HIDDEN);
  // Only a folder whose attributes are exactly "directory" is listed; where the file
  // system cannot keep the mark, the folder stays a plain one.
  const bool marked = GetFileAttributesA((programs + "\\Marked").c_str()) != FILE_ATTRIBUTE_DIRECTORY;
  systest::WriteFile(programs + "\\readme.txt", "x");
  FakeShellFolders reader(programs);
  std::vector<std::string> names = {"kept"};
  ListProgramFolders(reader, names);
  std::sort(names.begin() + 1, names.end());
  std::vector<std::string> expected = {"kept", "Accessories", "StartUp"};
  if (!marked) expected.insert(expected.begin() + 2, "Marked");
  EXPECT_EQ(names, expected);
  EXPECT_TRUE(marked) << "the hidden mark did not stick";
  SetFileAttributesA((programs + "\\Marked").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(GroupTest, ListProgramFoldersWithoutAFolderAddsNothing) {
  FakeShellFolders reader("");
  std::vector<std::string> names;
  ListProgramFolders(reader, names);
  EXPECT_TRUE(names.empty());
}

}  // namespace
