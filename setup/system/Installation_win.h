// The installation sequence: every installation action in its fixed order, each writing its
// own section of the uninstall log.
#pragma once

#include <string>

#include "setup/install/Install.h"
#include "setup/script/Choices.h"
#include "setup/script/Macros.h"
#include "setup/script/Setup.h"

// The values the file installation takes from the model: expansion with expander (which
// must outlive the result), the main section's title, the start date and time. Progress
// and AskConflict stay empty.
TInstallEnv ModelInstallEnv(const TSetup& setup, const TExpander& expander);

// Installs the files of the chosen sections (choices.Sections, those Selected) from
// package, then applies setup's registry lists, the program group, shortcuts, associations
// and programs of the end, as the user chose them (expander is the run's expander made
// from choices, ChoicesExpander).
// callbacks brings how the user is told things (its Progress and AskConflict are used; the
// other fields come from ModelInstallEnv). Returns the path of the uninstall log it wrote.
std::string RunInstallation(const TSetup& setup, const TChoices& choices,
                            const TExpander& expander, const std::string& package,
                            const TInstallEnv& callbacks);
