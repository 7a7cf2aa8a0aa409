/*
 * Turns the key text a script writes into a root and a sub-key, and back into a key name.
 * ParseRegKey matches the upper-cased text against the kRoots names in table order. RegRootName
 * reads the same table in reverse, so each root has exactly one spelling. CanonicalRegKey chains
 * the two, so differently cased texts for the same key give one string.
 */
#include "setup/script/RegistryRoot.h"

#include <cstring>

#include "setup/script/Text1250.h"

namespace {

// Each entry pairs a root with the upper-case name it is matched by and spelt with. No name is a
// prefix of another, so at most one entry matches.
const struct {
  const char* prefix;
  TRegRoot root;
} kRoots[] = {
    {"HKEY_CLASSES_ROOT", TRegRoot::ClassesRoot},
    {"HKEY_CURRENT_USER", TRegRoot::CurrentUser},
    {"HKEY_LOCAL_MACHINE", TRegRoot::LocalMachine},
    {"HKEY_USERS", TRegRoot::Users},
    {"HKEY_CURRENT_CONFIG", TRegRoot::CurrentConfig},
    {"HKEY_DYN_DATA", TRegRoot::DynData},
};

}  // namespace

TRegKeyPath ParseRegKey(const std::string& key) {
  TRegKeyPath path;
  const std::string upper = UpperCase1250(key);
  // A text shorter than four bytes also fails here, because compare clamps to its length. "HK"
  // compared with "HKEY" is unequal.
  if (upper.compare(0, 4, "HKEY") != 0) return path;
  path.Valid = true;
  for (const auto& entry : kRoots) {
    // Only the comparison uses the upper-cased copy. SubKey below is cut from the original key, so
    // "hkey_local_machine\\Software\\MyApp" gives LocalMachine with sub-key "Software\\MyApp" in
    // its own case.
    if (upper.compare(0, std::strlen(entry.prefix), entry.prefix) == 0) {
      path.Root = entry.root;
      break;
    }
  }
  // Only the first backslash splits. Later ones stay inside SubKey as the path's separators.
  const size_t slash = key.find('\\');
  path.SubKey = slash == std::string::npos ? key : key.substr(slash + 1);
  return path;
}

const char* RegRootName(TRegRoot root) {
  for (const auto& entry : kRoots)
    if (entry.root == root) return entry.prefix;
  return "HKEY_CURRENT_USER";
}

std::string CanonicalRegKey(const std::string& key) {
  const TRegKeyPath path = ParseRegKey(key);
  if (!path.Valid) return std::string();
  return std::string(RegRootName(path.Root)) + "\\" + path.SubKey;
}
