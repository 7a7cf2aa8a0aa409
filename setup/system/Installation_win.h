// The installation sequence: every installation action in its fixed order, each writing its
// own section of the uninstall log.
#pragma once

#include <string>

#include "setup/install/Install.h"
#include "setup/script/Setup.h"

// The installation model's values for the file installation: macro expansion, the main
// section's title, the start date and time. Progress and AskConflict stay empty.
TInstallEnv ModelInstallEnv(const TSetup& setup);

// Installs the files of setup's selected sections from package, then applies its registry
// lists, program group, shortcuts, associations and programs of the end. logPath receives
// the chosen uninstall log. callbacks brings how the user is told things (its Progress and
// AskConflict are used; the other fields come from ModelInstallEnv).
void RunInstallation(const TSetup& setup, const std::string& package,
                     const TInstallEnv& callbacks, std::string& logPath);
