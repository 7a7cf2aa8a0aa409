// Programs of the script's "Last Running" section, started as the last installation action.
// RunItems starts each entry; a program that cannot be started is skipped without a message.
//
// The command line is built by BuildCommandLine
// (CommandLine.h): every part in double quotes, a document preceded by its program.
#pragma once

#include <cstdint>
#include <string>

#include "setup/script/ItemLists.h"
#include "setup/script/Macros.h"

constexpr int32_t kProcessStillActive = 259;  // exit code of a process that has not ended
constexpr int32_t kProcessNotStarted = -1;

// Starts the first 255 characters of line as a new process (new console, normal priority,
// the caller's environment and folder) with the window state show (its low 16 bits); waits
// for the end when wait is set. Returns the exit code, kProcessStillActive for a process
// that still runs, or kProcessNotStarted.
int32_t StartProcess(const std::string& line, int32_t show, bool wait);

// StartProcess (BuildCommandLine (line), show, wait) != kProcessNotStarted.
bool RunProgram(const std::string& line, int32_t show, bool wait);

// Starts the programs of list (macros expanded by expander); true when the list had entries.
bool RunItems(const TRunItems& list, const TExpander& expander);
