// Names of the shortcut files (".lnk") of the script's "ShortCuts" section. Portable; the
// links themselves are written by ShortCut_win.h.
#pragma once

#include <string>

#include "setup/script/Items.h"

// The shortcut's name when the script gives none: the target's file name without its
// extension ("C:\App\Tool.exe" gives "Tool", "readme.txt.bak" gives "readme.txt").
std::string ShortCutNameOf(const std::string& fileName);
// Path + "\" + name + ".lnk", the name derived from FileName when Name is empty.
std::string ShortCutPath(const TShortCutItem& item);
