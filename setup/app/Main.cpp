// setup's entry: finds the installation set beside the program, checks that the script, the
// package and the language library are there and that script and package belong together,
// reports every defect in one error box, and only then creates the windows and runs the
// message loop. The process always ends with exit code 0.
#include <windows.h>

#include <string>

#include "setup/app/Globals.h"
#include "setup/app/Setup_U1.h"
#include "setup/app/StartupPaths.h"
#include "setup/script/LoadReport.h"
#include "setup/script/Macros.h"
#include "setup/script/Setup.h"
#include "setup/package/PackagePlatform.h"

namespace {

void ShowError(const std::string& text) {
  MessageBoxA(nullptr, text.c_str(), "Error", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

bool DatabaseEnginePresent() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Borland\\Database Engine", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

std::string ModuleFileName() {
  char buffer[MAX_PATH * 2];
  DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  return std::string(buffer, n < sizeof buffer ? n : 0);
}

// Steps 5 to 10 of the start-up: true when the set is complete and consistent.
bool CheckInstallationSet() {
  if (!FileExists(ScriptFile)) {
    ShowError(FileNotFoundMessage(ScriptFile));
    return false;
  }
  if (!FileExists(PackageFile)) {
    ShowError(FileNotFoundMessage(PackageFile));
    return false;
  }
  if (!FileExists(SetupDir + "\\Language.dll")) {
    ShowError(FileNotFoundMessage(SetupDir + "\\Language.dll"));
    return false;
  }
  TSetup* check = new TSetup();
  Setup = check;
  bool ok = false;
  try {
    check->LoadSetup(ScriptFile, PackageFile);
    uint8_t flags = check->Params.LoadFlags;
    if (flags == 0)
      ok = true;
    else
      ShowError(LoadFlagsMessage(flags, ScriptFile, PackageFile));
  } catch (const std::exception& e) {
    // A package that cannot be read at all (locked, vanished between the checks).
    ShowError(std::string(e.what()));
  }
  Setup = nullptr;
  delete check;
  return ok;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // Never let Windows pop up its own "insert a disk" boxes for a floppy installation set.
  SetErrorMode(SEM_FAILCRITICALERRORS);

  // Program initialisation.
  InitMacroValues();
  BDEPresent = DatabaseEnginePresent();
  WizardResult = 0;
  InstallPackagePlatform();

  std::string program = ModuleFileName();
  SetupDir = ExtractFilePath(program);
  if (!SetupDir.empty() && SetupDir.back() == '\\') SetupDir.pop_back();
  ScriptFile = AnsiUpperCase(ChangeFileExt(program, ".iss"));
  PackageFile = AnsiUpperCase(ChangeFileExt(program, ".pak"));

  if (CheckInstallationSet()) {
    Install = TInstall::Create(instance);
    if (Install) {
      MSG msg;
      while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
  }
  ExitProcess(0);
}
