#include "setup/app/RunState_win.h"

TInstallEnv InstallCallbacks(TRunState& run) {
  TInstallEnv env;
  // Sent, not posted, so that the window has repainted its gauges from the record before
  // the next block is decoded.
  run.CopyProgress.Notify = [&run] {
    if (run.MainWindowHandle != nullptr) SendMessageA(run.MainWindowHandle, WM_PROGRESS, 0, 0);
  };
  env.Progress = &run.CopyProgress;
  env.AskConflict = [&run](const TVersionConflict& conflict) {
    run.VersionConflict = conflict;
    if (run.MainWindowHandle == nullptr) return 0;
    return static_cast<int>(SendMessageA(run.MainWindowHandle, WM_CONFLICT, 0, 0));
  };
  return env;
}
