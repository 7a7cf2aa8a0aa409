// What the uninstaller does for one uninstall log, decided before anything changes: the
// steps in the order they run, the entries it leaves alone and why, and whether the log can
// be used at all. Portable: the platform's answers (which folders are the system's, which
// are shortcut places, what the other logs of the folder name) come in as data.
//
// Order (the installation's own order, reversed):
//   1. file associations (UnAssociates), last registered first;
//   2. shortcut files (UnShortCuts UnFile n), then the shortcut folders (UnDir n) deepest
//      first;
//   3. the program group (UnGroups UnGroupName);
//   4. registry keys of UnRegsUserScript, UnRegsBDE and UnRegs, deepest first;
//   5. installed files of UnSectionsBDE and UnSections, last installed first, each with its
//      backup put back in its place;
//   6. the folders of UnDir, deepest first, and 7. the log itself, just before the first of
//      them that holds it;
//   8. the keys of UnRegsInstall: the uninstaller's own entry in the list of installed
//      programs, deepest first.
//
// Safety: a path is used only inside the installation's own folders, which are the log's
// folder and the folders the log says the installation created (UnDir, UnShortCuts UnDir),
// minus drive roots and anything that is or holds one of the system's folders. Shortcut
// files may also lie in the system's shortcut places, and must end in ".lnk". An entry that
// names anything else is skipped and reported. Registry keys directly under a root (except
// HKEY_CLASSES_ROOT) are never removed. What another log of the same folder still names
// (group, shortcuts, associations, keys, folders) is kept for that installation.
//
// A log that is not whole is refused: no head, a counter that is not a number, a counted
// entry that is missing or empty, an extension that is not one, a created parent that is not
// a parent of its key, or a log whose own path is not an absolute Windows path.
#pragma once

#include <string>
#include <vector>

#include "setup/log/UninstallLogReader.h"

enum class TUndoKind {
  Association,     // Path: the extension with its full stop
  ShortCut,        // Path: the .lnk file
  ShortCutFolder,  // Path: a folder created for shortcuts
  Group,           // Path: the program group's name
  RegistryKey,     // Path: the full key, root name included
  File,            // Path: the installed file; Backup: what it replaced, or empty
  Folder,          // Path: a folder the installation created
  Log,             // Path: the log itself
  UninstallEntry,  // Path: a key of the list of installed programs (or another UnRegsInstall key)
};

// A value the installation found in a document type before it wrote over it.
struct TFoundValue {
  bool Present = false;  // false: the key had no default value
  bool Expand = false;   // an expandable string
  std::string Text;
};

// A document type that was there before the installation registered an extension with it
// (a type of the system's that the script named, or one an earlier registration made): it
// is not removed. Its values are put back when the log holds them.
struct TTypeBefore {
  std::string Name;
  bool Restore = false;  // false: it stays as the uninstaller finds it
  TFoundValue Desc, Icon, Command;  // the type's, its DefaultIcon's, its shell\open\command's
};

struct TUndoStep {
  TUndoKind Kind = TUndoKind::File;
  std::string Path;
  std::string Backup;  // File: what it replaced, or empty
  std::string Top;     // RegistryKey, UninstallEntry: the highest key of the chain the
                       // installation created (the log's "UnReg<n>Top"), or empty
  std::string Type;    // Association: the document type installed, or empty
  std::vector<std::string> EarlierTypes;  // Association: types of earlier registrations of
                                          // the same extension that this installation made
  std::string Before;  // Association: the type the extension named before, or empty
  std::vector<TTypeBefore> TypesBefore;  // Association: its types that were there before
  bool TypeWasThere = false;  // Association: Type is one of them, so it stays
};

// Why an entry stays where it is.
enum class TKeptReason {
  Outside,        // names something outside the installation's own folders or keys
  Shared,         // another installation's log in the same folder still names it
  Changed,        // the file was changed after the installation
  NotEmpty,       // a folder or key that holds something the installation did not make
  ForeignType,    // the extension now belongs to another document type
  BackupMissing,  // the file's backup is gone: the file stays
  Failed,         // the system refused (in use, no rights)
};

struct TKeptItem {
  TUndoKind Kind = TUndoKind::File;
  std::string Path;
  TKeptReason Reason = TKeptReason::Failed;
};

// The platform's facts the plan needs.
struct TPlanContext {
  std::string LogPath;                       // full path of the log
  std::vector<std::string> SystemFolders;    // never an installation's own (Windows, system, shell folders)
  std::vector<std::string> ShortCutPlaces;   // where shortcuts of any installation may lie
  std::vector<const TUninstallLogReader*> OtherLogs;  // the other logs of the log's folder
};

// The first-page facts and the texts of the uninstaller's window.
constexpr int kUninstallTextCount = 42;

struct TUninstallPlan {
  std::string Title;  // the product's title (UnParvane Title)
  std::string Date;   // InstallDate
  std::string Time;   // InstallTime
  std::vector<TUndoStep> Steps;
  std::vector<TKeptItem> Skipped;  // entries left alone before anything runs
};

// The plan for log. A log that cannot be used throws TSetupError saying what is wrong with
// it (in English, naming the section and key).
TUninstallPlan MakeUninstallPlan(const TUninstallLogReader& log, const TPlanContext& context);

// Text n (1 to 42) of the uninstaller: the log's "Dialog<n>" when it has one, otherwise the
// uninstaller's own English text (a log whose installation ended early has none).
std::string UninstallText(const TUninstallLogReader& log, int n);

// The text that names a reason in the summary.
std::string KeptReasonText(const TUninstallLogReader& log, TKeptReason reason);

// The closing summary: the completion text, or the heading of what stayed followed by one
// line per item (its reason and its path), each line ended by "\r\n".
std::string SummaryText(const TUninstallLogReader& log, const std::vector<TKeptItem>& kept);

// Path helpers with the system's rules (Windows-1250 letter case, backslashes).
// True when path is folder itself or lies below it.
bool PathWithin(const std::string& path, const std::string& folder);
// The folder part of a path ("C:\\A\\b.txt" -> "C:\\A"); empty for none.
std::string ParentFolder(const std::string& path);
