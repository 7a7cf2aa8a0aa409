// TChoices: what the user chose in the wizard, in one plain record. The wizard's model
// (setup/ui/Wizard.h) starts it from the loaded script and fills it page by page; the main
// window hands it, with the expander made from it, to the installation, which only reads
// it. Nothing else keeps a copy of a choice.
#pragma once

#include <cstdint>
#include <string>

#include "setup/script/Macros.h"
#include "setup/script/Setup.h"

struct TChoices {
  std::string InstallDir;     // <InstallDir>: the installation folder (page 70)
  std::string BDEInstallDir;  // <BDEInstallDir>: the database engine's folder (page 80)
  std::string GroupName;      // the program group's name as typed (page 110), a macro text
  bool BackUpFiles = true;    // keep copies of replaced files (page 115)
};

// The choices before the user made any: the script's default folders and group name, and
// backups on.
TChoices DefaultChoices(const TSetup& setup);

// The run's expander: script (the script model's expander) with the chosen folders and
// <AppGroupName>.
TExpander ChoicesExpander(const TExpander& script, const TChoices& choices);
