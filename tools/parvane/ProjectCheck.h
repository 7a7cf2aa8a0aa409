// `parvane check PROJECT_DIR`: the project's script, manifest and language table checked the
// way a compiler checks a source, with one diagnostic a line:
//
//   FILE:LINE: error: TEXT        the set would not work as the author meant; exit code 1
//   FILE:LINE: warning: TEXT      it works, but probably not as meant
//
// What the script may hold is learnt from setup's own loader (every section and key it reads,
// with kind and default: TIniFile's trace), plus the keys only the tool reads
// (RegisterUninstaller, UninstallKey). The checks: unknown sections and keys (with the nearest
// known name), missing sections and keys the run needs, values of the wrong kind or out of
// range, item counts that do not match their items, unknown macros, values the quote rule
// changes, registry keys without a root, page switches setup overrides, files beside setup,
// the manifest (syntax, missing files, its sections against [Sections]) and, when asked, setup's
// own start-up check on the script with a package made from the manifest.
//
// `parvane build` runs the same check first and writes nothing when it finds an error.
#pragma once

#include <string>
#include <vector>

#include "tools/parvane/ScriptText.h"

namespace parvane {

struct Diagnostic {
  std::string file;  // as the tool was given it
  int line = 0;      // from 1; 0: the file as a whole
  bool error = true;
  std::string text;  // UTF-8
};

// "FILE:LINE: error: TEXT" (or "FILE: error: TEXT" without a line).
std::string FormatDiagnostic(const Diagnostic& d);

struct CheckOptions {
  std::string project;
  std::string language_dir;  // empty: PROJECT/language
  // Runs setup's start-up check on the script and a package made from the manifest in a
  // temporary folder (the build runs it on the package it makes instead).
  bool startup_check = true;
};

struct CheckResult {
  std::vector<Diagnostic> diagnostics;  // in the order of the files and their lines
  ScriptText script;                     // the script as setup will read it (when decoded)
  bool HasErrors() const;
};

CheckResult CheckProject(const CheckOptions& options);

// Prints the diagnostics on stderr (and, when there are errors, "COMMAND: N errors, M
// warnings"); true when there is no error.
bool ReportCheck(const CheckResult& result, const std::string& command);

// Every section and key setup's loader reads (sections in the loader's order), with the keys
// only the tool reads; for the check and for the script's reference.
struct ScriptKey {
  std::string section;
  std::string key;           // a plain key, or a list field's name
  std::string kind;          // "text", "integer", "byte", "switch"
  std::string default_text;  // plain keys
  std::string item_prefix;   // list fields: Reg, Run, Item
  std::string count_key;     // list fields: Regs, Runs, Items
  bool tool_only = false;    // read by parvane build, not by setup
};
std::vector<ScriptKey> ScriptKeys();

}  // namespace parvane
