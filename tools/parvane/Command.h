// The authoring tool's commands. Each command group (pak, sfx, ...) lives in its own
// cmd_<group>.cpp and registers its commands with PARVANE_COMMAND; main.cpp dispatches
// "parvane GROUP NAME ARGS..." to them and prints the usage of every command.
#pragma once

#include <string>
#include <vector>

struct ToolCommand {
  const char* group;  // "pak"
  const char* name;   // "create"
  const char* usage;  // "MANIFEST OUT.pak   compress the files a manifest names into a package"
  // args: the words after "parvane GROUP NAME". Returns the process exit code:
  // 0 success, 1 failure (already reported on stderr), 2 wrong usage.
  int (*run)(const std::vector<std::string>& args);
};

bool RegisterCommand(const ToolCommand& command);

#define PARVANE_COMMAND_CAT2(a, b) a##b
#define PARVANE_COMMAND_CAT(a, b) PARVANE_COMMAND_CAT2(a, b)
#define PARVANE_COMMAND(...) \
  static const bool PARVANE_COMMAND_CAT(registered_, __LINE__) = RegisterCommand(ToolCommand{__VA_ARGS__})
