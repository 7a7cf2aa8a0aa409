// The installation script as the tool hands it to setup: its text in Windows-1250, and the
// uninstaller's registration that `parvane build` adds to it when the script asks for it.
//
// Encoding. setup reads the script as Windows-1250. An author's editor may save it as UTF-8:
// a script that starts with the UTF-8 byte-order mark, or that holds bytes above 127 and is
// valid UTF-8 throughout, is taken as UTF-8 and converted; any other script is taken as it is,
// byte for byte. A character Windows-1250 has no code for is an error naming its line and
// column (counted in characters from 1).
//
// Registration. With RegisterUninstaller=1 in [Parvane], the build puts the uninstaller into
// the package's uninstaller section (type 4) and adds the entries of the system's list of
// installed programs to [UnInstall Register] (see docs/script.md). The entries are appended
// to the author's section (its count raised) or, without one, in a section of their own at
// the end; nothing else of the script changes.
#pragma once

#include <cstdint>
#include <string>

#include "tools/parvane/ToolStatus.h"

namespace parvane {

struct ScriptText {
  std::string cp1250;     // the text setup reads
  bool from_utf8 = false;  // converted from UTF-8 (else taken byte for byte)
};

// Converts a script's bytes as described above; name is used in messages
// ("NAME:LINE:COLUMN: ...").
ToolStatus DecodeScript(const std::string& bytes, const std::string& name, ScriptText* text);

// What the uninstaller's entry in the list of installed programs is made of.
struct UninstallEntry {
  std::string key;          // the sub-key of ...\CurrentVersion\Uninstall (Windows-1250)
  std::string folder;       // where the uninstaller is installed: its section's szDir
  int64_t size_bytes = 0;   // the installed files' size (EstimatedSize is in KB)
};

constexpr const char* kUninstallRoot =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr const char* kUninstallerName = "unsetup.exe";

// The script's [Parvane] switch and key of the registration.
constexpr const char* kRegisterUninstallerKey = "RegisterUninstaller";
constexpr const char* kUninstallKeyKey = "UninstallKey";

// A file the script names beside setup (InformationTxt, SoftwareLicenseTxt, WelcomeImage,
// GroundImage) is given by a plain ASCII name: no folder, no blank.
bool IsPlainBesideName(const std::string& name);

// The sub-key a script without UninstallKey gets: its title without backslashes.
std::string UninstallKeyFromTitle(const std::string& title);

// The script with the registration added (Windows-1250 in, Windows-1250 out; the script's
// own line ends are used).
std::string AddUninstallRegistration(const std::string& script, const UninstallEntry& entry);

}  // namespace parvane
