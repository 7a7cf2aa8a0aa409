// The names of the uninstall log: its sections and the numbered keys inside them, for the
// installation that writes them and the uninstaller that reads them. Portable.
//
// The sections from [UnParvane] to [UnAssociates] have a fixed layout that other
// uninstallers read line by line: they hold exactly their own keys. What this system's
// uninstaller needs beyond them lives in a section of its own, [UnDetails], which the log's
// writer keeps after every other section; its keys name the entry they belong to by section
// and key ("UnRegs.UnReg3Top"). A log without it (an older installation) is read as before:
// its keys may still sit inside the fixed sections.
#pragma once

#include <string>

namespace unlog {

constexpr char kHead[] = "UnParvane";         // Title, InstallDate, InstallTime, Dialog<n>
constexpr char kFolders[] = "UnDir";          // UnDirs, UnDir<n>
constexpr char kFiles[] = "UnSections";       // UnFiles, UnFile<n>Path, UnFile<n>BackUp
constexpr char kFilesBDE[] = "UnSectionsBDE";
constexpr char kRegs[] = "UnRegs";            // UnRegKeys, UnReg<n>Key
constexpr char kRegsBDE[] = "UnRegsBDE";
constexpr char kRegsInstall[] = "UnRegsInstall";
constexpr char kRegsUserScript[] = "UnRegsUserScript";
constexpr char kGroups[] = "UnGroups";        // UnGroupName
constexpr char kShortCuts[] = "UnShortCuts";  // UnFiles, UnDirs, UnFile<n>, UnDir<n>
constexpr char kAssociates[] = "UnAssociates";  // UnItems, UnItem<n>
constexpr char kDetails[] = "UnDetails";      // the uninstaller's own: see above

// Keys are numbered from 1 without gaps; a section's counter holds the last number.

// [UnParvane]: the product, the start of the installation, the uninstaller's texts (1 to 42).
constexpr char kTitle[] = "Title";
constexpr char kInstallDate[] = "InstallDate";
constexpr char kInstallTime[] = "InstallTime";
inline std::string DialogKey(int n) { return "Dialog" + std::to_string(n); }

// [UnDir], and the folders of [UnShortCuts]: the folders the installation created.
constexpr char kFolderCount[] = "UnDirs";
constexpr char kFolderPrefix[] = "UnDir";
inline std::string FolderKey(int n) { return kFolderPrefix + std::to_string(n); }

// [UnSections], [UnSectionsBDE]: the installed files and their backups (empty for none).
constexpr char kFileCount[] = "UnFiles";
inline std::string FilePathKey(int n) { return "UnFile" + std::to_string(n) + "Path"; }
inline std::string FileBackUpKey(int n) { return "UnFile" + std::to_string(n) + "BackUp"; }

// [UnGroups]: the program group's name.
constexpr char kGroupName[] = "UnGroupName";

// [UnShortCuts]: the shortcut files (counted by kFileCount) and the folders made for them
// (counted by kFolderCount, named by FolderKey).
constexpr char kShortCutPrefix[] = "UnFile";
inline std::string ShortCutKey(int n) { return kShortCutPrefix + std::to_string(n); }

// A registry section's counter and its n-th key (n from 1).
constexpr char kRegCount[] = "UnRegKeys";
constexpr char kRegPrefix[] = "UnReg", kRegSuffix[] = "Key";
inline std::string RegKey(int n) { return kRegPrefix + std::to_string(n) + kRegSuffix; }

// The association section's counter and its n-th extension.
constexpr char kAssociateCount[] = "UnItems";
constexpr char kAssociatePrefix[] = "UnItem";
inline std::string AssociateKey(int n) { return kAssociatePrefix + std::to_string(n); }

// [UnDetails]: the highest key of the chain of parents a registry section's n-th key was
// created with (the key itself or one of its parents, spelt as the key is).
inline std::string RegTopDetail(const std::string& section, int n) {
  return section + ".UnReg" + std::to_string(n) + "Top";
}
// [UnDetails]: a key of a section's n-th extension ("UnAssociates.UnItem3" + what).
inline std::string AssociateDetail(const std::string& section, int n, const char* what) {
  return section + ".UnItem" + std::to_string(n) + what;
}
// [UnDetails]: the document type an extension was registered with.
inline std::string AssociateTypeDetail(const std::string& section, int n) {
  return AssociateDetail(section, n, "Type");
}
// [UnDetails]: what an extension and its document type held before the installation
// registered them, for the uninstaller to put back; older logs have none of it, and the
// uninstaller then removes what it finds registered.
//   ...UnItem<n>Before          the document type the extension named (absent: none)
//   ...UnItem<n>TypeBefore      absent when the installation made the document type's key;
//                               kTypeRestore when it was there and the values below are a
//                               faithful record; kTypeKept when it was there and is to stay
//                               as the uninstaller finds it (a value the log cannot hold)
//   ...UnItem<n>TypeDesc, TypeIcon, TypeCommand
//                               the default value of the type's key, of its DefaultIcon and
//                               of its shell\open\command, each absent when it had none; with
//                               "Expand" after the name when the value was an expandable string
// The values are written in quotation marks, which the log's reader drops: they keep their
// blanks and their own quotation marks.
constexpr char kBefore[] = "Before";
constexpr char kTypeBefore[] = "TypeBefore";
constexpr char kTypeRestore[] = "restore";
constexpr char kTypeKept[] = "kept";
constexpr char kTypeDesc[] = "TypeDesc";
constexpr char kTypeIcon[] = "TypeIcon";
constexpr char kTypeCommand[] = "TypeCommand";
constexpr char kExpand[] = "Expand";

// Where older logs kept them: inside the entry's own section.
inline std::string OldRegTopKey(int n) { return "UnReg" + std::to_string(n) + "Top"; }
inline std::string OldAssociateTypeKey(int n) { return "UnItem" + std::to_string(n) + "Type"; }

}  // namespace unlog
