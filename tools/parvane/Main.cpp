// parvane: the authoring tool for installation sets. The parser of the whole command line;
// the groups' commands live in PakCommands.cpp, SfxCommands.cpp and LangCommands.cpp, and
// `parvane build` in BuildCommands.cpp.
#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

#include "tools/parvane/Commands.h"
#include "tools/parvane/FileIo.h"

#ifndef PARVANE_VERSION
#define PARVANE_VERSION "unknown"
#endif

namespace parvane {
namespace {

// "parvane pak create": the names of the commands the parser had reached.
std::string CommandPath(const CLI::App* app) {
  std::string path = app->get_name();
  for (std::vector<CLI::App*> subs = app->get_subcommands(); !subs.empty();
       subs = subs.front()->get_subcommands())
    path += " " + subs.front()->get_name();
  return path;
}

}  // namespace

int RunTool(int argc, char** argv) {
  CLI::App app("The authoring tool for installation sets: packages (docs/pak.md) and "
               "self-extracting archives (docs/sfx.md), language libraries (docs/language.md), "
               "whole installers (docs/build.md).",
               "parvane");
  app.set_version_flag("--version", "parvane " PARVANE_VERSION);
  app.require_subcommand(1);
  // An option given twice takes the last value, as scripts that append options expect.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.failure_message([&app](const CLI::App*, const CLI::Error& e) {
    const std::string path = CommandPath(&app);
    return path + ": " + e.what() + "\nRun '" + path + " --help' for more information.\n";
  });
  int exit_code = 0;
  AddPakCommands(app, &exit_code);
  AddSfxCommands(app, &exit_code);
  AddLangCommands(app, &exit_code);
  AddBuildCommand(app, &exit_code);
  AddCheckCommand(app, &exit_code);
  AddNewCommand(app, &exit_code);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and the version (exit code 0) go to stdout; usage errors to stderr, exit code 2.
    return app.exit(e, std::cout, std::cerr) == 0 ? 0 : 2;
  }
  return exit_code;
}

}  // namespace parvane

int main(int argc, char** argv) {
  int count = 0;
  char** arguments = parvane::Utf8Arguments(argc, argv, &count);
  return parvane::RunTool(count, arguments);
}
