// File installation: writes the files of the chosen sections to disk, with the folders they
// need, version conflicts, backups of replaced files and the uninstall log's file records.
//
// The portable half (InstallNames.cpp, InstallText.cpp) builds names, parses versions,
// formats sizes and expands text files; the Windows half (Install*_win.cpp) touches the file
// system and the version-information functions. The user is told things (progress, the
// version question) only through the callbacks of TInstallEnv.
//
// Errors: the package's damage and files that cannot be read or written throw TSetupError
// with the user's message.
//
// Guarantees kept on every path: a file under its own name is always whole. The new file is
// written and checked under its staging name ("~IVI_" + name) and renamed only when it is
// complete, so a full disk, a damaged package or a process that dies mid-copy leaves no
// half-written file under a target name. A file that existed under a target name before the
// copy is never lost: it stays under its own name while the new file is written and checked,
// then goes straight to its backup name with one rename (its record, naming the backup,
// already in the log) or is replaced by the new file in one rename when backups are off;
// only where that cannot be done (a backup folder on another drive) is it set aside under
// its "IVI_" name for the moment of the renames. It ends either as the backup, back under
// its own name (refused conflict, nothing extracted, damaged package, write error), or
// deleted only when backups are switched off and the new file was installed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "setup/package/PackageExtract.h"
#include "setup/script/Items.h"
#include "setup/script/Macros.h"

// Version information of one file.
struct TFileInfo {
  bool HasTranslation = false;
  int32_t VersionNumbers[4] = {0, 0, 0, 0};
  std::string Translation;      // 8 hex digits naming the string table, or empty
  std::string FileDescription;
  std::string FileVersion;
};

// The file in question when the user is asked whether to keep the newer file on disk.
struct TVersionConflict {
  std::string FileName;     // stored name, without folder
  std::string Description;  // FileDescription of the file on disk
  std::string Version;      // FileVersion of the file on disk
};

// The local start time of the program (milliseconds are 0): the macro module's record.
using TStartTime = TSystemTime;

// What the file installation takes from its caller: values of the script model, and the
// two ways it tells the user things. Filled by the caller (the installation sequence and
// the application) so this code depends neither on how the model stores it nor on windows.
struct TInstallEnv {
  std::function<std::string(const std::string&)> Expand;  // macro expansion of a value
  std::string Title;       // Title of the main section
  std::string DateText;    // start date as day.month.year
  std::string TimeText;    // start time as hour:minute:second
  TStartTime Start;        // stamped as creation time
  // The copy's progress; Notify is called after every change. Null: nobody is told.
  TCopyProgress* Progress = nullptr;
  // Asked when the file on disk has a greater version than the new one: 1 keeps the file
  // on disk, anything else installs the new one. Empty: the new file is installed.
  std::function<int(const TVersionConflict&)> AskConflict;
};

// The folders CreateFolderChain tries, outermost first ("C:\A\B\" gives C:\A, C:\A\B;
// a drive root itself is never tried).
std::vector<std::string> FolderChainSteps(const std::string& folder);

// folder\IVI_name for n = 0, else folder\IVI<n>_name (used when a stray file holds the
// plain aside name).
std::string AsideName(const std::string& folder, const std::string& name, unsigned n);
// folder\~IVI_name: where the new file is written and checked before it takes its own name.
// The name belongs to the installation: a file found there is what an interrupted copy left
// and is written over.
std::string StagingName(const std::string& folder, const std::string& name);
// folder\name for n = 0, else folder\BU<n>_name.
std::string BackupName(const std::string& folder, const std::string& name, unsigned n);

// The four numbers of a FileVersion text ("4, 0, 950, 1" -> 4 0 950 1; "2.1 (build 7)" ->
// 2 17 0 0); a missing, empty or invalid number is 0.
void ParseVersionNumbers(const std::string& text, int32_t numbers[4]);
// The string-table name of a 4-byte translation value (09 04 E4 04 -> "040904E4"); empty for
// any other length.
std::string TranslationName(const std::string& bytes);
// True when the first four numbers are greater, compared from the first.
bool VersionGreater(const int32_t a[4], const int32_t b[4]);

// SizeText with explicit separators.
std::string FormatSizeText(int64_t value, bool inKB, char thousands, char decimal);

// Splits text into lines at CR LF, CR or LF (a final line break ends the last line).
std::vector<std::string> SplitLines(const std::string& text);
// Expands every line of the file with expand and saves it with CR LF line breaks; an empty
// file is left as it is (false). Throws TSetupError when the file cannot be read or
// written (the caller then removes the half-written file).
bool ExpandTextFile(const std::string& path,
                    const std::function<std::string(const std::string&)>& expand);
