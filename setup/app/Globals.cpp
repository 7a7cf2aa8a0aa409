/*
 * Storage for the process-wide start-up values, all empty, null, false or zero.
 */
#include "setup/app/Globals.h"

std::string SetupDir;
std::string ScriptFile;
std::string PackageFile;
TSetup* Setup = nullptr;
bool BDEPresent = false;
uint8_t WizardResult = 0;
HWND MainWindowHandle = nullptr;
