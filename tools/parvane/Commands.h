// The authoring tool's command line: one parser (CLI11) for every group and command.
//
//   parvane GROUP COMMAND ARGS...     parvane --help, parvane GROUP --help,
//   parvane --version                 parvane GROUP COMMAND --help
//
// Each group adds its commands to the application with the function below. A command's
// callback runs after the whole line parsed and stores the process exit code: 0 success,
// 1 failure (reported on stderr), 2 wrong usage (reported on stderr). Help and the version
// go to stdout with exit code 0.
#pragma once

namespace CLI {
class App;
}

namespace parvane {

// pak create | list | extract | check
void AddPakCommands(CLI::App& app, int* exit_code);
// sfx create | info
void AddSfxCommands(CLI::App& app, int* exit_code);
// lang build | list
void AddLangCommands(CLI::App& app, int* exit_code);
// build (a project folder into an installation set and an installer)
void AddBuildCommand(CLI::App& app, int* exit_code);
// check (a project folder, as build checks it first)
void AddCheckCommand(CLI::App& app, int* exit_code);
// new (a project folder that builds as it is)
void AddNewCommand(CLI::App& app, int* exit_code);

// Runs the tool on a command line; returns the process exit code.
int RunTool(int argc, char** argv);

}  // namespace parvane
