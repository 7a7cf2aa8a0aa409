// TChoices: what the user chose in the wizard, in one plain record. The wizard's model
// (setup/ui/Wizard.h) starts it from the loaded script and fills it page by page; the main
// window hands it, with the expander made from it, to the installation, which only reads
// it. The script model itself is never changed by a choice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "setup/script/Items.h"
#include "setup/script/Macros.h"
#include "setup/script/Setup.h"

struct TChoices {
  std::string InstallDir;     // <InstallDir>: the installation folder (page 70)
  std::string BDEInstallDir;  // <BDEInstallDir>: the database engine's folder (page 80)
  std::string GroupName;      // the program group's name as typed (page 110), a macro text
  uint8_t SetupType = 0;      // 0 every section, 1 required only, 2 custom (page 90)
  bool InstallBDE = false;    // install the database engine (page 80's check box)
  // The script's file sections, in its order, with the user's marks (InstInit, page 100)
  // and what is installed (Selected).
  std::vector<TSectionItem> Sections;
  bool BackUpFiles = true;    // keep copies of replaced files (page 115)
  bool Restart = false;       // restart Windows at the end (page 140)
};

// The choices before the user made any: the script's default folders, group name and
// section records (as loaded), backups as the script says, setup type 0, no engine, no
// restart.
TChoices DefaultChoices(const TSetup& setup);

// The run's expander: script (the script model's expander) with the chosen folders and
// <AppGroupName>.
TExpander ChoicesExpander(const TExpander& script, const TChoices& choices);
