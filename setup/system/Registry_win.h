// Registry entries of the script's four registry sections ("Register", "BDE Register",
// "UnInstall Register", "UserScript Register"): writing one entry, and the conversions with
// the user's regional settings. ApplyRegItems writes a whole list and records the keys it
// created in the uninstall log.
//
// The key parsing (setup/script/RegistryRoot.h) and the conversions themselves
// (RegistryValues.h) are portable.
//
// Errors: a value that cannot be written throws TSetupError with the platform's text
// "Failed to set data for '<value name>'". Nothing here catches it; the list writer records
// its counter first and lets it go on to the installation sequence.
#pragma once

#include <windows.h>

#include <string>

#include "setup/base/Handles_win.h"
#include "setup/script/ItemLists.h"
#include "setup/script/Macros.h"

// Creates (or opens) root\subKey for reading and writing into key; created tells which.
// Returns the system's result code (key stays empty on failure).
LONG CreateRegKey(HKEY root, const std::string& subKey, TRegKeyHandle& key, bool& created);

// Creates the entry's key when missing and writes its value (ValueDataType 1 to 6; other
// types create the key only). The texts must already be macro-expanded. True when the key
// did not exist before, or could not be created (the log then names it all the same);
// false for an existing key and for a key text that does not begin with "HKEY".
bool WriteRegItem(const TRegItem& item);

// The conversions with the user's settings: decimal separator, short date format, time
// separator and designators (read from the platform at every call).
double TextToFloat(const std::string& text);
double TextToDate(const std::string& text);
double TextToTime(const std::string& text);

// Writes the entries of list (macros expanded by expander) and logs the keys it created in
// the uninstall log's section; true when the list had entries.
bool ApplyRegItems(const TRegItems& list, const TExpander& expander,
                   const std::string& logPath, const std::string& logSection);
