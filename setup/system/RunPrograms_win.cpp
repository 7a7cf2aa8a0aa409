// Starting the programs of the end (see RunPrograms.h).
//
// The command line is copied into a buffer of 256 characters (255 and the terminator), the
// largest command line this installer ever passes on: longer ones are cut. The process and
// thread handles are closed by their wrappers as soon as the exit code is known.
#include "setup/system/RunPrograms_win.h"

#include <windows.h>

#include <cstring>

#include "setup/base/Handles_win.h"
#include "setup/script/Macros.h"
#include "setup/system/CommandLine_win.h"

int32_t StartProcess(const std::string& line, int32_t show, bool wait) {
  char buffer[kMaxCommandLineLength + 1] = {};
  const std::string cut = CutCommandLine(line);
  std::memcpy(buffer, cut.c_str(), cut.size());  // cut.size() <= kMaxCommandLineLength

  STARTUPINFOA startup;
  std::memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(show & 0xFFFF);

  PROCESS_INFORMATION info;
  std::memset(&info, 0, sizeof info);
  if (!CreateProcessA(nullptr, buffer, nullptr, nullptr, FALSE,
                      CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup, &info)) {
    return kProcessNotStarted;
  }
  THandle process(info.hProcess);
  THandle thread(info.hThread);
  WaitForSingleObject(process.Get(), wait ? INFINITE : 0);
  DWORD code = 0;
  if (!GetExitCodeProcess(process.Get(), &code)) return kProcessStillActive;
  return static_cast<int32_t>(code);
}

bool RunProgram(const std::string& line, int32_t show, bool wait) {
  return StartProcess(BuildCommandLine(line), show, wait) != kProcessNotStarted;
}

bool RunItems(const TRunItems& list, const TExpander& expander) {
  if (list.Count() == 0) return false;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TRunItem item = list.Get(i);
    RunProgram(expander.Expand(item.CmdLine), item.CmdShow, item.Wait);  // failures are skipped
  }
  return true;
}
