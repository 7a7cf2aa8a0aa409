// The state of one run of setup: made once by the entry (WinMain) and handed down to the
// main window and, through it, to everything that needs a part of it; what the user
// chooses is not kept here but in the wizard's choices record, handed on as an argument.
// The main window answers the two messages the installation's callbacks send.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "setup/install/Install.h"
#include "setup/script/Macros_win.h"
#include "setup/script/Setup.h"

// Sent synchronously to the main window, both parameters 0: the progress record changed
// (WM_PROGRESS), and the user is to be asked about VersionConflict (WM_CONFLICT, whose
// result is the answer: 1 keeps the file on disk).
constexpr UINT WM_PROGRESS = 0x600;
constexpr UINT WM_CONFLICT = 0x601;

struct TRunState {
  std::string SetupDir;     // folder of the program, no trailing backslash ("A:" at a root)
  std::string ScriptFile;   // the program's path with ".iss", upper-cased
  std::string PackageFile;  // the program's path with ".pak", upper-cased
  // The script and the package header, loaded once by the start-up check, only read from
  // then on and kept for the whole run; freed when the main window is destroyed.
  std::unique_ptr<const TSetup> Setup;
  TWinRegistryReader Registry;       // behind "REGISTRY:" references and the shell folders
  bool BDEPresent = false;           // the database engine's registry key exists
  uint8_t WizardResult = 0;          // 0 cancelled, 1 start copying, 2 restart, 3 finish
  HWND MainWindowHandle = nullptr;   // receives WM_PROGRESS and WM_CONFLICT
  TCopyProgress CopyProgress;        // what WM_PROGRESS shows
  TVersionConflict VersionConflict;  // the file WM_CONFLICT asks about
};

// The file installation's callbacks for this run: progress goes into run.CopyProgress and
// WM_PROGRESS is sent to the main window; the version question fills run.VersionConflict
// and is answered by WM_CONFLICT (0 without a main window). run outlives the result.
TInstallEnv InstallCallbacks(TRunState& run);
