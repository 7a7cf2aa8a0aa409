// The command-line helpers (CommandLine.h) with the real file system and the shell's
// executable lookup.
#pragma once

#include <string>

#include "setup/system/CommandLine.h"

bool ProgramAvailable(const std::string& commandLine);
// The program the shell starts for file (at most 255 characters; empty when the shell
// knows none).
std::string FindExecutableOf(const std::string& file);
std::string BuildCommandLine(const std::string& line);
