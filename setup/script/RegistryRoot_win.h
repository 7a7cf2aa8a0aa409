// The system's handle of a registry root a script names.
#pragma once

#include <windows.h>

#include "setup/script/RegistryRoot.h"

inline HKEY RegRootHandle(TRegRoot root) {
  switch (root) {
    case TRegRoot::ClassesRoot: return HKEY_CLASSES_ROOT;
    case TRegRoot::CurrentUser: return HKEY_CURRENT_USER;
    case TRegRoot::LocalMachine: return HKEY_LOCAL_MACHINE;
    case TRegRoot::Users: return HKEY_USERS;
    case TRegRoot::CurrentConfig: return HKEY_CURRENT_CONFIG;
    case TRegRoot::DynData: return HKEY_DYN_DATA;
  }
  return HKEY_CURRENT_USER;
}
