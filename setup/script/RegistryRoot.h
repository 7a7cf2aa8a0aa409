// How a script names a registry key: a root ("HKEY_LOCAL_MACHINE" ...) and a sub-key. Used by
// the "REGISTRY:" references of the macros and by the registry entries. Portable.
#pragma once

#include <string>

// Registry roots a script can name.
enum class TRegRoot { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig, DynData };

struct TRegKeyPath {
  bool Valid = false;                    // the key begins with "HKEY" (any case)
  TRegRoot Root = TRegRoot::CurrentUser;  // from the prefix; unknown HKEY_ names: CurrentUser
  std::string SubKey;                    // after the first backslash (the whole key without one)
};
TRegKeyPath ParseRegKey(const std::string& key);
