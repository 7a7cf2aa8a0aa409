// Shortcut files (".lnk") of the script's "ShortCuts" section. TShortCutItems::ApplyShortCuts
// (ItemLists.h) creates the folders they need and the links, and records both in the
// uninstall log (folders parents first, in creation order).
//
// The names are portable (ShortCutName.cpp); the link itself is written through the shell's
// ShellLink object with IShellLinkA and IPersistFile (ShortCut_win.cpp).
//
// Errors: a ShellLink object that cannot be created throws ShellLinkError with the
// platform's text for the COM error; failures of the link's properties are not reported.
// A link that could not be saved gives an empty path, so it is not logged (a file of that
// name that was already there is not the installation's to remove).
#pragma once

#include <stdexcept>
#include <string>

#include "setup/script/Items.h"

class ShellLinkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The shortcut's name when the script gives none: the target's file name without its
// extension ("C:\App\Tool.exe" gives "Tool", "readme.txt.bak" gives "readme.txt").
std::string ShortCutNameOf(const std::string& fileName);
// Path + "\" + name + ".lnk", the name derived from FileName when Name is empty.
std::string ShortCutPath(const TShortCutItem& item);

// Windows only: writes the shortcut of one expanded item and returns its full path, or
// empty text when the link could not be saved.
std::string CreateShortCut(const TShortCutItem& item);
