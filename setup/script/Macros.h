// The macro language of script values: 21 names in angle brackets (<InstallDir>,
// <AppTitle>, <SHDesktop> ...) that stand for folders of the target system, values of the
// script's main section, the wizard's choices and the start date and time.
//
// A TExpander holds one value for each name and expands texts with them. It is built in
// steps from its inputs: the start-up facts (StartupExpander), the script's main section
// (the script model's own expander, Setup.h) and the user's choices (Choices.h), and the
// installation adds the uninstall log's path; each step makes a new object, and an
// expander that has been handed on is only read. Values nobody has set are empty.
// Expansion replaces the 21 names in the fixed order of TMacro (so a value that contains a
// later macro's name is expanded by that later pass, one that contains an earlier name is
// not), then removes every "%NC%": "<%NC%InstallDir>" gives the literal text
// "<InstallDir>". Names match without regard to case (Windows-1250 rules).
//
// A value that contains its own macro's name (a title "My <AppTitle>") would be found
// again after every replacement; for such a value the search continues behind the inserted
// text, so every occurrence in the original text is replaced exactly once.
//
// Registry references ("REGISTRY:HKEY_LOCAL_MACHINE\Software\Example;InstallPath") and
// the shell folders are read through TRegistryReader, a narrow seam handed to whoever reads
// them: the Windows side passes the real registry (Macros_win.h), tests a fake.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "setup/script/RegistryRoot.h"

// The 21 macros in the order of expansion.
enum class TMacro : int {
  InstallDir,       // installation folder (main section, then the wizard)
  BDEInstallDir,    // folder of the database-engine section
  ProgramFilesDir,  // <WinDisk>\Program Files
  CommonFilesDir,   // <ProgramFilesDir>\Common Files
  WinDisk,          // first two characters of the Windows folder ("C:")
  WinDir,           // the Windows folder
  WinSysDir,        // the Windows system folder
  FirstDisk,        // letter and colon of the first fixed or network drive
  Company,
  AppName,
  Version,
  AppTitle,
  AppGroupName,     // the program group chosen in the wizard
  InstallDate,      // start date, user's short date format
  InstallTime,      // start time, user's long time format
  DelListFile,      // full path of the uninstall log
  SHDesktop,
  SHFavorites,
  SHPrograms,
  SHStartMenu,
  SHStartup,
};
constexpr int kMacroCount = 21;

// "<InstallDir>" etc.: the name as scripts write it.
const char* MacroName(TMacro macro);

// text with every occurrence of name (any case) replaced by value (its own case kept);
// the search starts again at the replacement, so a name formed by the inserted value and
// the text around it is replaced too. An empty name changes nothing.
std::string ReplaceAll(const std::string& text, const std::string& name, const std::string& value);

// Read access to the registry's string values.
class TRegistryReader {
 public:
  virtual ~TRegistryReader() = default;
  // The string value name (empty: the key's default value) of the existing key keyPath
  // under root; false when the key, the value or a string of that value is missing.
  virtual bool ReadString(TRegRoot root, const std::string& keyPath, const std::string& name,
                          std::string& value) const = 0;
};

// The registry value that a "REGISTRY:root\key;value" text names, read through registry
// (empty text for a malformed reference, a missing value or no registry), or text itself
// when it has no such prefix.
std::string ResolveRegistryValue(const TRegistryReader* registry, const std::string& text);
// The folder that the user's shell-folder key ("Shell Folders" under HKEY_CURRENT_USER)
// gives for name ("DESKTOP", "PROGRAMS" ...), or empty text (also without a registry).
std::string ShellFolder(const TRegistryReader* registry, const std::string& name);

// The program's start time as local time, millisecond 0. Same fields and order as the
// system's time record (SYSTEMTIME).
struct TSystemTime {
  uint16_t Year = 0;
  uint16_t Month = 0;      // 1..12
  uint16_t DayOfWeek = 0;  // 0 Sunday .. 6
  uint16_t Day = 0;        // 1..31
  uint16_t Hour = 0;
  uint16_t Minute = 0;
  uint16_t Second = 0;
  uint16_t Milliseconds = 0;
};
// "5.3.1999" and "9:5:7": a date and a time as the uninstall log writes them, without
// leading zeros.
std::string DateTextOf(const TSystemTime& t);
std::string TimeTextOf(const TSystemTime& t);

// The values of the 21 macros and the program's start time.
class TExpander {
 public:
  // Every value empty, the start time all zero.
  TExpander() = default;

  const std::string& Value(TMacro macro) const { return values_[static_cast<int>(macro)]; }
  // Sets one value while the expander is being built.
  void Set(TMacro macro, std::string value) { values_[static_cast<int>(macro)] = std::move(value); }
  // A copy with one value replaced.
  TExpander With(TMacro macro, std::string value) const;

  // text with every macro replaced by its value, then every "%NC%" removed.
  std::string Expand(const std::string& text) const;

  // The program's start time (local, millisecond 0) and its texts as the uninstall log
  // writes them ("5.3.1999", "9:5:0").
  const TSystemTime& Start() const { return start_; }
  void SetStart(const TSystemTime& start);
  std::string StartDateText() const { return DateTextOf(start_); }
  std::string StartTimeText() const { return TimeTextOf(start_); }

 private:
  std::string values_[kMacroCount];
  TSystemTime start_;
};

// What the start-up asks the system; the Windows side fills it, tests make their own.
struct TStartupFacts {
  TSystemTime Now;             // local time
  std::string WindowsDir;      // empty when the query failed
  std::string SystemDir;
  std::string FirstDisk;       // "C:", or empty (FirstFixedOrRemoteDrive)
  std::string ShortDate;       // Now's date in the user's short date format
  std::string LongTime;        // Now's time in the user's long time format
};
// The start-up expander: the start time and the values the system gives, in the start-up
// order: the folder values, empty main-section values, date and time, and the five shell
// folders read through registry (empty without one).
TExpander StartupExpander(const TStartupFacts& facts, const TRegistryReader* registry);

// The first drive, A to Z, that driveMask reports present (bit 0 is A) and that
// fixedOrRemote accepts, as "C:"; empty when none qualifies.
std::string FirstFixedOrRemoteDrive(uint32_t driveMask, bool (*fixedOrRemote)(char letter));
