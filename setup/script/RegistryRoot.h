// How a script names a registry key: a root ("HKEY_LOCAL_MACHINE" ...) and a sub-key. Used by
// the "REGISTRY:" references of the macros, by the registry entries setup writes and by the
// uninstaller that removes them, so a key is read by the one rule it was written with.
// Portable.
#pragma once

#include <string>

// Registry roots a script can name.
enum class TRegRoot { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig, DynData };

struct TRegKeyPath {
  bool Valid = false;                    // the key begins with "HKEY" (any case)
  TRegRoot Root = TRegRoot::CurrentUser;  // from the prefix; unknown HKEY_ names: CurrentUser
  std::string SubKey;                    // after the first backslash (the whole key without one)
};
// The rule: a key that does not begin with "HKEY" (any case) names nothing; the root is the
// first root name the upper-cased key begins with, HKEY_CURRENT_USER when none matches
// ("HKEY_FOO\\Software"); the sub-key is what follows the first backslash, or the whole key
// when it has none.
TRegKeyPath ParseRegKey(const std::string& key);

// The root's own name ("HKEY_LOCAL_MACHINE").
const char* RegRootName(TRegRoot root);

// The key the system acts on for a key text, spelt with its root's own name and the
// sub-key as it is: "hkey_foo\\Software\\X" -> "HKEY_CURRENT_USER\\Software\\X",
// "HKEY_CURRENT_USER" -> "HKEY_CURRENT_USER\\HKEY_CURRENT_USER". Empty for a text that names
// no key.
std::string CanonicalRegKey(const std::string& key);
