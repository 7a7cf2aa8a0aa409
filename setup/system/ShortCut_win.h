// Shortcut files of the script's "ShortCuts" section (names: ShortCut.h). ApplyShortCuts
// creates the folders they need and the links, and records both in the uninstall log
// (folders parents first, in creation order). The link itself is written through the
// shell's ShellLink object with IShellLinkA and IPersistFile.
//
// Errors: a ShellLink object that cannot be created throws TSetupError with the platform's
// text for the COM error; failures of the link's properties are not reported. A link that
// could not be saved gives an empty path, so it is not logged (a file of that name that was
// already there is not the installation's to remove).
#pragma once

#include <string>

#include "setup/script/ItemLists.h"
#include "setup/script/Macros.h"
#include "setup/system/ShortCut.h"

// Writes the shortcut of one expanded item and returns its full path, or empty text when
// the link could not be saved.
std::string CreateShortCut(const TShortCutItem& item);

// Creates the shortcuts of list (macros expanded by expander); true when the list had items.
bool ApplyShortCuts(const TShortCutItems& list, const TExpander& expander,
                    const std::string& logPath, const std::string& logSection);
