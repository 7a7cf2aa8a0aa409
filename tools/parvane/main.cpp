// parvane: the authoring tool for installation sets.
//   parvane GROUP COMMAND ARGS...   (parvane with no arguments lists every command)
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/parvane/Command.h"

namespace {

// Function-local static is built on first call, so RegisterCommand works even when called before
// main runs.
std::vector<ToolCommand>& Commands() {
  static std::vector<ToolCommand> commands;
  return commands;
}

int Usage(FILE* out) {
  std::fprintf(out, "usage: parvane GROUP COMMAND ARGS...\n\n");
  for (const ToolCommand& c : Commands())
    std::fprintf(out, "  parvane %s %s %s\n", c.group, c.name, c.usage);
  // Exit status 2 reports a usage error; the help path discards it and exits 0.
  return 2;
}

}  // namespace

bool RegisterCommand(const ToolCommand& command) {
  Commands().push_back(command);
  return true;
}

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    Usage(stdout);
    return 0;
  }
  if (argc < 3) return Usage(stderr);
  // The first match in registration order wins, so a later duplicate group and name pair is never
  // reached.
  for (const ToolCommand& c : Commands()) {
    if (std::strcmp(c.group, argv[1]) == 0 && std::strcmp(c.name, argv[2]) == 0) {
      // Only words after GROUP and COMMAND are passed: "parvane a b x y" gives {"x", "y"}.
      std::vector<std::string> args(argv + 3, argv + argc);
      return c.run(args);
    }
  }
  std::fprintf(stderr, "parvane: unknown command '%s %s'\n\n", argv[1], argv[2]);
  return Usage(stderr);
}
