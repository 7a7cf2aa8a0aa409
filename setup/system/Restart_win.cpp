// Restart and platform family (see Restart.h).
#include "setup/system/Restart_win.h"

#include <windows.h>

#include "setup/base/Handles_win.h"

namespace {

bool RealExitWindows(uint32_t flags, uint32_t reason) {
  return ExitWindowsEx(flags, reason) != FALSE;
}

}  // namespace

int PlatformKind() {
  OSVERSIONINFOA info;
  ZeroMemory(&info, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  // A failed query gives 0, which RestartWindows treats like any non-NT family: it requests the
  // reboot without touching the privilege.
  if (!GetVersionExA(&info)) return 0;
  switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32s: return 1;
    case VER_PLATFORM_WIN32_WINDOWS: return 2;
    case VER_PLATFORM_WIN32_NT: return 4;
    default: return 0;
  }
}

// Each failure (token not opened, privilege not found) returns without a report, and the
// AdjustTokenPrivileges result is not looked at; the token handle closes when token leaves scope.
void SetShutdownPrivilege(bool enable) {
  // A cursor over one text held by reference, so a scanner must not outlive the string it reads;
  // each parser builds one on its own argument and only moves pos forward, so pos never passes
  // text.size().
  THandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.Receive())) {
    return;
  }
  TOKEN_PRIVILEGES privileges;
  ZeroMemory(&privileges, sizeof privileges);
  if (!LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid)) return;
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
  AdjustTokenPrivileges(token.Get(), FALSE, &privileges, 0, nullptr, nullptr);
}

const TRestartSystem& RealRestartSystem() {
  // Built once, on the first call, and shared by every later call.
  static const TRestartSystem system = {PlatformKind, SetShutdownPrivilege, RealExitWindows};
  return system;
}

void RestartWindows(const TRestartSystem& system) {
  // The privilege is disabled again after the request, whatever the request returned.
  if (system.PlatformKind() == 4) {
    system.SetShutdownPrivilege(true);
    system.RequestReboot(EWX_REBOOT, 0);
    system.SetShutdownPrivilege(false);
  } else {
    system.RequestReboot(EWX_REBOOT, 0);
  }
}

void RestartWindows() { RestartWindows(RealRestartSystem()); }
