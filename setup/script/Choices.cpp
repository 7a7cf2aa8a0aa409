// The user's choices and the run's expander made from them.
#include "setup/script/Choices.h"

// SetupType, InstallBDE and Restart keep TChoices' defaults; Sections is a vector of its own, so
// marks made on it never change the script model.
TChoices DefaultChoices(const TSetup& setup) {
  TChoices c;
  c.InstallDir = setup.Macros.Value(TMacro::InstallDir);
  c.BDEInstallDir = setup.Macros.Value(TMacro::BDEInstallDir);
  c.GroupName = setup.Groups.GroupName();
  c.Sections = setup.Sections.Records();
  c.BackUpFiles = setup.Params.BackUpFiles;
  return c;
}

TExpander ChoicesExpander(const TExpander& script, const TChoices& choices) {
  // x is a copy, so the script's expander is left unchanged; only these three macros differ from
  // it.
  TExpander x = script;
  x.Set(TMacro::InstallDir, choices.InstallDir);
  x.Set(TMacro::BDEInstallDir, choices.BDEInstallDir);
  x.Set(TMacro::AppGroupName, choices.GroupName);
  return x;
}
