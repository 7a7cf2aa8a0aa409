// setup's entry: finds the installation set beside the program, checks that the script, the
// package and the language library are there and that script and package belong together,
// reports every defect in one error box, and only then creates the windows and runs the
// message loop. The run's state is made here, once, and handed to the main window; the
// script is loaded once, by the check, and kept for the run. The process always ends with
// exit code 0.
#include <windows.h>

#include <exception>
#include <memory>
#include <string>

#include "setup/app/RunState_win.h"
#include "setup/app/Setup_U1_win.h"
#include "setup/app/StartupPaths_win.h"
#include "setup/base/DllSearch_win.h"
#include "setup/base/Files_win.h"
#include "setup/base/Handles_win.h"
#include "setup/script/LoadReport.h"
#include "setup/script/Macros.h"
#include "setup/script/Macros_win.h"
#include "setup/script/Setup.h"

namespace {

void ShowError(const std::string& text) {
  MessageBoxA(nullptr, text.c_str(), "Error", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

bool DatabaseEnginePresent() {
  TRegKeyHandle key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Borland\\Database Engine", 0, KEY_READ,
                    key.Receive()) != ERROR_SUCCESS) {
    key.Release();  // nothing was opened
    return false;
  }
  return true;
}

std::string ModuleFileName() {
  char buffer[MAX_PATH * 2];
  DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  return std::string(buffer, n < sizeof buffer ? n : 0);
}

// The start-up checks: the script, the package and Language.dll exist, and the script and the
// package belong together. True when the set is complete; run.Setup then holds the loaded script.
bool CheckInstallationSet(TRunState& run, const TExpander& startup) {
  for (const std::string& file : {run.ScriptFile, run.PackageFile, run.SetupDir + "\\Language.dll"}) {
    if (!FileExists(file)) {
      ShowError(FileNotFoundMessage(file));
      return false;
    }
  }
  std::unique_ptr<TSetup> setup(new TSetup());
  try {
    setup->LoadSetup(run.ScriptFile, run.PackageFile, startup, &run.Registry);
  } catch (const std::exception& e) {
    // A package that cannot be read at all (locked, vanished between the checks).
    ShowError(std::string(e.what()));
    return false;
  }
  const uint8_t flags = setup->Params.LoadFlags;
  if (flags != 0) {
    ShowError(LoadFlagsMessage(flags, run.ScriptFile, run.PackageFile));
    return false;
  }
  run.Setup = std::move(setup);
  return true;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // Before anything can load a DLL: none is ever taken from the program's own folder.
  RestrictDllSearch();
  // Never let Windows pop up its own "insert a disk" boxes for a floppy installation set.
  SetErrorMode(SEM_FAILCRITICALERRORS);

  // Program initialisation: the start time and the system's values first.
  TRunState run;
  const TExpander startup = StartupExpander(AskStartupFacts(), &run.Registry);
  run.BDEPresent = DatabaseEnginePresent();
  run.WizardResult = 0;

  const std::string program = ModuleFileName();
  run.SetupDir = ExtractFilePath(program);
  if (!run.SetupDir.empty() && run.SetupDir.back() == '\\') run.SetupDir.pop_back();
  run.ScriptFile = AnsiUpperCase(ChangeFileExt(program, ".iss"));
  run.PackageFile = AnsiUpperCase(ChangeFileExt(program, ".pak"));

  if (CheckInstallationSet(run, startup) && TInstall::Create(instance, run) != nullptr) {
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  ExitProcess(0);
}
