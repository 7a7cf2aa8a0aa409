// Restarting Windows at the end of the installation (the main window calls RestartWindows
// when the user chose it), and which family of Windows this is.
//
// The three system calls of a restart come through
// TRestartSystem, so tests replace the reboot request by a function of their own instead
// of restarting the machine.
#pragma once

#include <cstdint>

// 1 Win32s, 2 the Windows 95 family, 4 the NT family; 0 otherwise or when the query fails.
int PlatformKind();

// Enables or disables the shutdown privilege in the process's token (NT family).
void SetShutdownPrivilege(bool enable);

struct TRestartSystem {
  int (*PlatformKind)();
  void (*SetShutdownPrivilege)(bool enable);
  bool (*RequestReboot)(uint32_t flags, uint32_t reason);  // the reboot request
};
// The real calls: PlatformKind, SetShutdownPrivilege and ExitWindowsEx.
const TRestartSystem& RealRestartSystem();

// Asks Windows to reboot (reboot flag 2, reason 0): on the NT family between enabling and
// disabling the shutdown privilege. Does not wait for the outcome; a refusal is not reported.
void RestartWindows(const TRestartSystem& system);
void RestartWindows();
