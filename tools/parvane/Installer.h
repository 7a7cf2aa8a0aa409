// `parvane build`: a project folder made into an installation set and one self-extracting
// installer (docs/build.md).
//
// The project holds setup.iss (the script), setup.manifest (the package's manifest, sources
// relative to the project) and language/texts.txt with the language icons (language/N.ico,
// or the icon named by the language's icon name, e.g. language/english.ico). The output
// folder receives SETUP.EXE, SETUP.ISS, SETUP.PAK, Language.dll, the files the script names
// beside setup (InformationTxt, SoftwareLicenseTxt, WelcomeImage, GroundImage: taken from the
// project folder) and the installer: the extractor with a header that unpacks the set into a
// new temporary folder, runs SETUP.EXE there, waits for it and removes the folder.
//
// Nothing in the output depends on the time or on chance: the same inputs give the same
// bytes. Everything is made in a temporary folder inside the output folder first and moved
// into place only when all of it was made and checked, so a failed build leaves the output
// folder as it was.
#pragma once

#include <string>

#include "tools/parvane/ToolStatus.h"
#include "tools/parvane/PeResource.h"

namespace parvane {

struct InstallerOptions {
  std::string project;          // the project folder
  std::string out_dir;          // made when missing
  std::string setup_exe;        // the installer runtime (setup.exe)
  std::string stub;             // the extractor (extractor.exe)
  std::string unsetup_exe;      // the uninstaller, for a script with RegisterUninstaller=1
  std::string language_dir;     // empty: PROJECT/language
  std::string exe_name = "Install.exe";  // the installer's file name in out_dir
  std::string title;            // the extractor's title (UTF-8); empty: its default
  std::string description;      // the main dialog's description (UTF-8)
  std::string about;            // the main dialog's about section (UTF-8)
  // The main dialog's start button; "&Inštalovať" in UTF-8 (the tool's texts are UTF-8,
  // while its literals are compiled to Windows-1250).
  std::string start_caption = "&In\xc5\xa1talova\xc5\xa5";
  std::string wait_process;     // a follow-up process of setup to wait for, if any
  PeMachine machine = PeMachine::kX86;   // of Language.dll: setup's own machine
  bool dialog = false;          // the extractor shows its main dialog (else it runs silently)
  // The author's signing command with {in} and {out} (Sign.h); empty: nothing is signed. It
  // signs SETUP.EXE and the programs of the package's uninstaller sections before they are
  // packed, and the installer itself.
  std::string sign_command;
};

// The names the set's files get (in the output folder and in the installer's archive).
constexpr const char* kSetFiles[] = {"SETUP.EXE", "SETUP.ISS", "SETUP.PAK", "Language.dll"};

ToolStatus BuildInstaller(const InstallerOptions& options);

// The folder of the running tool (where --setup and --stub are looked for by default), or
// "" when the system does not say.
std::string ToolFolder();

}  // namespace parvane
