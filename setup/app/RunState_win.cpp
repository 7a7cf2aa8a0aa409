#include "setup/app/RunState_win.h"

TInstallEnv InstallCallbacks(TCopyProgress& progress, TInstallView& view) {
  TInstallEnv env;
  // Called at once, so that the window has repainted its gauges from the record before the
  // next block is decoded.
  progress.Notify = [&progress, &view] { view.CopyProgressed(progress.Record); };
  env.Progress = &progress;
  env.AskConflict = [&view](const TVersionConflict& conflict) {
    return view.AskConflict(conflict);
  };
  return env;
}
