// File associations of the script's "Associate" section: each extension is registered under
// HKEY_CLASSES_ROOT with a document type, its description, an optional icon and the "open"
// command. ApplyAssociations (Associate_win.h) registers a list and records the extensions
// in the uninstall log.
//
// The names are portable (AssociateName.cpp); the registry writes are Windows only
// (Associate_win.h).
#pragma once

#include <string>

#include "setup/script/Items.h"

// Steps before any registry access: removes every full stop from Ext; false when Ext or
// Prg is then empty; otherwise Ext gets one leading full stop and an empty Key the derived
// document type (extension without its full stop + "_auto_file").
bool PrepareAssociation(TAssociateItem& item);
// The open command: Prg, a space and "%1" in double quotes; a Prg with blanks is put in
// double quotes itself.
std::string OpenCommandOf(const std::string& program);
