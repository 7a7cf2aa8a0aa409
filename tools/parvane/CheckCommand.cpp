// parvane check PROJECT_DIR: the project's script, manifest and language table checked before
// anything is built (ProjectCheck.h, docs/script.md). Diagnostics go to stderr, one a line;
// the exit code is 1 when one of them is an error.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>

#include "tools/parvane/Commands.h"
#include "tools/parvane/ProjectCheck.h"

namespace parvane {

bool ReportCheck(const CheckResult& result, const std::string& command) {
  size_t errors = 0, warnings = 0;
  for (const Diagnostic& d : result.diagnostics) {
    std::fprintf(stderr, "%s\n", FormatDiagnostic(d).c_str());
    ++(d.error ? errors : warnings);
  }
  if (errors > 0)
    std::fprintf(stderr, "%s: %zu error%s, %zu warning%s\n", command.c_str(), errors, errors == 1 ? "" : "s",
                 warnings, warnings == 1 ? "" : "s");
  return errors == 0;
}

void AddCheckCommand(CLI::App& app, int* exit_code) {
  auto o = std::make_shared<CheckOptions>();
  CLI::App* check = app.add_subcommand(
      "check", "check a project's script, manifest and language table, as parvane build does first (docs/script.md)");
  check->add_option("PROJECT_DIR", o->project, "the project: setup.iss, setup.manifest, language/")->required();
  check->add_option("--language", o->language_dir,
                    "the folder of texts.txt and the N.ico icons (default: PROJECT_DIR/language)")
      ->type_name("DIR");
  check->callback([o, exit_code] {
    const CheckResult result = CheckProject(*o);
    if (!ReportCheck(result, "parvane check")) {
      *exit_code = 1;
      return;
    }
    size_t warnings = result.diagnostics.size();
    std::printf("%s: no errors, %zu warning%s\n", o->project.c_str(), warnings, warnings == 1 ? "" : "s");
  });
}

}  // namespace parvane
