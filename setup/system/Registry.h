// Registry entries of the script's four registry sections ("Register", "BDE Register",
// "UnInstall Register", "UserScript Register"): writing one entry, and the conversions with
// the user's regional settings. TRegItems::ApplyRegItems (ItemLists.h) writes a whole list
// and records the keys it created in the uninstall log.
//
// Windows only (Registry_win.cpp); the key parsing and the conversions themselves are
// portable (RegistryValues.h).
//
// Errors: a value that cannot be written throws RegistryError with the platform's text
// "Failed to set data for '<value name>'". Nothing here catches it; the list writer records
// its counter first and lets it go on to the installation sequence.
#pragma once

#include <stdexcept>
#include <string>

#include "setup/script/Items.h"

class RegistryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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
