// The Windows answers for the command-line helpers (see CommandLine_win.h): whether a file
// exists, and which program the shell starts for a file.
#include "setup/system/CommandLine_win.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdint>

#include "setup/base/Files_win.h"

bool ProgramAvailable(const std::string& commandLine) {
  return ProgramAvailable(commandLine, FileExists);
}

std::string FindExecutableOf(const std::string& file) {
  // The shell writes at most MAX_PATH characters; a result above 255 characters is not
  // taken, and a failed query may leave the buffer untouched: both give no program.
  char result[MAX_PATH + 1] = {};
  const HINSTANCE rc = FindExecutableA(file.c_str(), "", result);
  if (reinterpret_cast<intptr_t>(rc) <= 32) return std::string();
  result[MAX_PATH] = '\0';
  const std::string exe(result);
  return exe.size() <= 255 ? exe : std::string();
}

std::string BuildCommandLine(const std::string& line) {
  return BuildCommandLine(line, FindExecutableOf);
}
