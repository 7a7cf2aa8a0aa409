// parvane build: a project folder made into an installation set and a single-file
// installer (docs/build.md).
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>

#include "tools/parvane/Commands.h"
#include "tools/parvane/Installer.h"
#include "tools/parvane/ProjectCheck.h"

namespace parvane {
namespace {

// Carries the parsed options plus the machine as text: the command line stores "x86" or "x64"
// here, and Build turns it into the PeMachine value inside options.
struct BuildArgs {
  InstallerOptions options;
  std::string machine = "x86";
};

// Runs from the subcommand's callback once the whole line has parsed, so every field is set. It
// returns the process exit code: 1 when the project check or the build fails, else 0.
int Build(BuildArgs& a) {
  InstallerOptions& o = a.options;
  o.machine = a.machine == "x64" ? PeMachine::kX64 : PeMachine::kX86;
  const std::string beside = ToolFolder();
  // Each program left unset defaults to the same name in the tool's own folder, for example
  // "C:/tools/setup.exe". When ToolFolder gives "" the bare name is used, which resolves against
  // the current directory.
  if (o.setup_exe.empty()) o.setup_exe = beside.empty() ? "setup.exe" : beside + "/setup.exe";
  if (o.stub.empty()) o.stub = beside.empty() ? "extractor.exe" : beside + "/extractor.exe";
  if (o.unsetup_exe.empty()) o.unsetup_exe = beside.empty() ? "unsetup.exe" : beside + "/unsetup.exe";
  // The project is checked first; setup's start-up check runs later on the package made.
  if (!ReportCheck(CheckProject({o.project, o.language_dir, false}), "parvane build")) {
    // ReportCheck has already printed every diagnostic and the error count. This line only says
    // that BuildInstaller was never reached, so the output folder is untouched.
    std::fprintf(stderr, "parvane build: nothing written\n");
    return 1;
  }
  const ToolStatus status = BuildInstaller(o);
  if (!status.ok) {
    std::fprintf(stderr, "parvane build: %s\n", status.message.c_str());
    return 1;
  }
  // Success lists the four set files and the installer name as given with --exe.
  std::printf("%s: SETUP.EXE, SETUP.ISS, SETUP.PAK, Language.dll and %s\n", o.out_dir.c_str(),
              o.exe_name.c_str());
  return 0;
}

}  // namespace

void AddBuildCommand(CLI::App& app, int* exit_code) {
  // The options live in a shared_ptr because CLI11 writes into these fields while parsing, after
  // this function has returned. The callback's copy of the pointer keeps them alive until Build
  // runs.
  auto a = std::make_shared<BuildArgs>();
  InstallerOptions& o = a->options;
  CLI::App* build = app.add_subcommand(
      "build", "make a project folder into an installation set and a single-file installer (docs/build.md)");
  build->add_option("PROJECT_DIR", o.project, "the project: setup.iss, setup.manifest, language/")->required();
  build->add_option("OUT_DIR", o.out_dir, "the folder to write the set and the installer into")->required();
  build->add_option("--setup", o.setup_exe, "the installer runtime (default: setup.exe beside the tool)")
      ->type_name("SETUP.exe");
  build->add_option("--stub", o.stub, "the extractor (default: extractor.exe beside the tool)")
      ->type_name("EXTRACTOR.exe");
  build->add_option("--unsetup", o.unsetup_exe,
                    "the uninstaller, packed when the script says RegisterUninstaller=1 (default: "
                    "unsetup.exe beside the tool)")
      ->type_name("UNSETUP.exe");
  build->add_option("--language", o.language_dir,
                    "the folder of texts.txt and the N.ico icons (default: PROJECT_DIR/language)")
      ->type_name("DIR");
  build->add_option("--exe", o.exe_name, "the installer's file name (default Install.exe)")->type_name("NAME.exe");
  build->add_option("--title", o.title, "the installer's title in its windows and messages")->type_name("TEXT");
  build->add_option("--description", o.description, "the description in the installer's main dialog")
      ->type_name("TEXT");
  build->add_option("--about", o.about, "the text of the main dialog's about section")->type_name("TEXT");
  build->add_option("--start-caption", o.start_caption,
                    "the caption of the main dialog's start button (default: Slovak for \"Install\")")
      ->type_name("TEXT");
  build->add_option("--wait-process", o.wait_process,
                    "executable name of a process setup starts and the installer waits for too")
      ->type_name("NAME");
  // IsMember rejects anything but x86 and x64 before the callback runs. Build's test for "x64"
  // therefore only ever sees these two values.
  build->add_option("--machine", a->machine, "the machine of Language.dll, setup's own (default x86)")
      ->check(CLI::IsMember({"x86", "x64"}));
  build->add_option("--sign-command", o.sign_command,
                    "signs SETUP.EXE, the package's uninstaller and the installer: a command with {in} and {out} (docs/build.md)")
      ->type_name("TEMPLATE");
  // The flag sets o.dialog to true when present; without it StageInstaller makes the installer
  // unpack silently.
  build->add_flag("--dialog", o.dialog, "the installer shows its main dialog instead of unpacking silently");
  // The callback runs only when "build" was the chosen subcommand and parsing succeeded. Its
  // return value becomes the exit code the tool reports.
  build->callback([a, exit_code] { *exit_code = Build(*a); });
}

}  // namespace parvane
