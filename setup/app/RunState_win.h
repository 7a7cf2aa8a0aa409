// The state of one run of setup: made once by the entry (WinMain) and handed down to the
// main window and, through it, to everything that needs a part of it; what the user
// chooses is not kept here but in the wizard's choices record, handed on as an argument.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "setup/install/Install.h"
#include "setup/script/Macros_win.h"
#include "setup/script/Setup.h"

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
};

// What the file installation tells the main window while it copies. The window implements
// it; the calls come on the window's own thread, from inside the copy, which goes on when
// they return.
class TInstallView {
 public:
  virtual ~TInstallView() = default;
  // The copy's state changed (the file name or the counters); state is its newest record.
  virtual void CopyProgressed(const TDeCompress& state) = 0;
  // The file on disk has a greater version than the new one: 1 keeps the file on disk,
  // anything else installs the new one.
  virtual int AskConflict(const TVersionConflict& conflict) = 0;
};

// The file installation's callbacks for a copy: progress holds the copy's state and every
// change goes to view, as does the version question. progress and view outlive the result.
TInstallEnv InstallCallbacks(TCopyProgress& progress, TInstallView& view);
