// File associations under HKEY_CLASSES_ROOT (see Associate.h for the names). A registry
// write that fails throws TSetupError (Registry_win.h).
#pragma once

#include <string>

#include "setup/script/ItemLists.h"
#include "setup/script/Macros.h"
#include "setup/system/Associate.h"

// Prepares the item (changed in place) and writes its keys; true when the keys were
// written, false without touching the registry for an empty extension or program.
bool WriteAssociation(TAssociateItem& item);

// Registers the file types of list (macros expanded by expander) and records the extensions in the
// uninstall log's section; true when the list had items.
bool ApplyAssociations(const TAssociateItems& list, const TExpander& expander,
                       const std::string& logPath, const std::string& logSection);
