// The command an extractor header names: splitting it into program and parameters, the
// program's full path, and what kind of file the program is (which decides how it starts).
//
// Portable (no windows.h); paths are held in caller-owned buffers of kMaxPath bytes.
#pragma once

#include "extractor/core/Paths.h"

namespace sfx {

// Splits a command into its program (first token: a quoted token runs to the closing
// quote, an unquoted one to the next blank or tab) and returns its parameters (the rest,
// after blanks and tabs). Returns nullptr when the program does not fit kMaxPath bytes.
const char* SplitCommand(const char* command, char program[kMaxPath]);

// The program's full path: a program starting with two backslashes or holding a ":" is
// used as it is; any other is joined to `folder`. False when the folder, the program and
// two more characters would exceed 260 characters (the path could not be started).
bool CommandPath(const char* folder, const char* program, char out[kMaxPath]);

enum class CommandKind {
  kProgram,   // ".exe", ".com", ".bat": started with its parameters
  kInf,       // ".inf": installed through the system's INF installer
  kDocument,  // anything else: opened through its association, without parameters
};

// The kind by the last four characters of the path, compared without regard to case.
CommandKind KindOfCommand(const char* path);

}  // namespace sfx
