// Process-wide values of setup, set at start-up and read everywhere.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class TSetup;

extern std::string SetupDir;     // folder of the program, no trailing backslash ("A:" at a root)
extern std::string ScriptFile;   // the program's path with ".iss", upper-cased
extern std::string PackageFile;  // the program's path with ".pak", upper-cased
extern TSetup* Setup;            // the loaded script and package header
extern bool BDEPresent;          // the database engine's registry key exists
extern uint8_t WizardResult;     // 0 cancelled, 1 start copying
extern HWND MainWindowHandle;    // receives WM_PROGRESS and WM_CONFLICT

constexpr UINT WM_PROGRESS = 0x600;
constexpr UINT WM_CONFLICT = 0x601;
