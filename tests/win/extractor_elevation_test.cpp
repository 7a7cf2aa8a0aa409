// The extractor's start of its command when the system answers that the program needs
// elevation (a program whose manifest asks for administrator rights, started by the extractor,
// which runs as its user): it starts it again with the verb that asks the user, keeps the
// process handle so it can wait for it, and tries nothing more after any other answer. Wine
// never asks for elevation: the shell's execute is a stand-in that answers as Windows does and
// starts the real program (extractor_launch_helper.exe, beside the tests) when it does start.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "extractor/work/Launch_win.h"

namespace sfx {
namespace {

struct Call {
  std::string verb;  // "" for the default verb
  ULONG mask;
  std::string file;
  std::string parameters;
};

std::vector<Call> calls;
std::vector<DWORD> answers;  // one per call: 0 starts the program, else the error

BOOL WINAPI StandIn(SHELLEXECUTEINFOA* info) {
  calls.push_back({info->lpVerb ? info->lpVerb : "", info->fMask, info->lpFile,
                   info->lpParameters ? info->lpParameters : ""});
  const DWORD answer = calls.size() <= answers.size() ? answers[calls.size() - 1] : ERROR_GEN_FAILURE;
  if (answer != 0) {
    SetLastError(answer);
    return FALSE;
  }
  SHELLEXECUTEINFOA real = *info;
  real.lpVerb = nullptr;  // wine's shell starts programs with its default verb only
  if (!ShellExecuteExA(&real)) return FALSE;
  info->hProcess = real.hProcess;
  info->hInstApp = real.hInstApp;
  return TRUE;
}

std::string Helper() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path);
  return folder.substr(0, folder.find_last_of('\\') + 1) + "extractor_launch_helper.exe";
}

TEST(ExtractorElevation, AnswersOfTheSystem) {
  const struct {
    const char* what;
    std::vector<DWORD> answers;
    std::vector<std::string> verbs;  // the calls made
    DWORD result;
    bool started;
  } cases[] = {
      {"started at once", {0}, {""}, 0, true},
      {"elevation needed, then given", {kErrorElevationRequired, 0}, {"", "runas"}, 0, true},
      {"elevation refused by the user", {kErrorElevationRequired, ERROR_CANCELLED}, {"", "runas"},
       ERROR_CANCELLED, false},
      {"elevation needed twice: no third try", {kErrorElevationRequired, kErrorElevationRequired},
       {"", "runas"}, kErrorElevationRequired, false},
      {"program missing: no elevation asked", {ERROR_FILE_NOT_FOUND}, {""}, ERROR_FILE_NOT_FOUND, false},
      {"access denied: no elevation asked", {ERROR_ACCESS_DENIED}, {""}, ERROR_ACCESS_DENIED, false},
  };
  const std::string helper = Helper();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    calls.clear();
    answers = c.answers;
    Handle process;
    EXPECT_EQ(Execute(StandIn, helper.c_str(), "exit", &process), c.result);
    ASSERT_EQ(calls.size(), c.verbs.size());
    for (size_t i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i].verb, c.verbs[i]);
      // Every call asks for the process handle (the extractor waits for the program before it
      // removes its folder), waits for DDE and shows no error UI; the same file and parameters.
      EXPECT_EQ(calls[i].mask, ULONG{SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_DDEWAIT | SEE_MASK_FLAG_NO_UI});
      EXPECT_EQ(calls[i].file, helper);
      EXPECT_EQ(calls[i].parameters, "exit");
    }
    EXPECT_EQ(process.Valid(), c.started);
    if (process.Valid()) {
      // The handle is the started program's: it can be waited for until it ends.
      EXPECT_EQ(WaitForSingleObject(process.Get(), INFINITE), WAIT_OBJECT_0);
      DWORD code = 99;
      EXPECT_TRUE(GetExitCodeProcess(process.Get(), &code));
      EXPECT_EQ(code, 0u);
    }
  }
}

}  // namespace
}  // namespace sfx
