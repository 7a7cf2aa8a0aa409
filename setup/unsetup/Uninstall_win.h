// The uninstaller's actions on the system: the facts its plan needs (system folders,
// shortcut places, the other logs of the folder) and the steps of a plan carried out one by
// one, each checked again right before it changes anything.
//
// What every step leaves alone (it is then reported, never an error):
//   - a file changed after the installation: its last write is later than the log's, the
//     log being the installation's last write (a file with a backup keeps the backup too);
//   - a file whose backup is gone;
//   - a folder or registry key that still holds something (sub-keys the installation did
//     not create, files the user made);
//   - an extension whose key now names another document type than the one installed;
//   - whatever the system refuses (a file in use, no rights). The log and the uninstaller's
//     own entry then stay, so the uninstaller can be run again.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "setup/log/UninstallLogReader.h"
#include "setup/unsetup/UninstallPlan.h"

// The facts of this system for a log: its folder's other logs are loaded into others (they
// must live as long as the context).
TPlanContext SystemPlanContext(const std::string& logPath,
                               std::vector<std::unique_ptr<TUninstallLogReader>>& others);

// The last write of a file or folder as 100 ns ticks, 0 when it cannot be read.
uint64_t LastWriteTicks(const std::string& path);

struct TUndoEnv {
  // The log's last write (LastWriteTicks of the log before anything ran).
  uint64_t LogWritten = 0;
  // A file that cannot go while the run lasts (the uninstaller's own program file, run from
  // a copy): its step, and the folders that still hold it, wait for FinishDeferred.
  std::string Deferred;
  // Told before each step: the step's index, the count, the step.
  std::function<void(size_t, size_t, const TUndoStep&)> Progress;
};

// The steps that wait for the deferred file.
struct TDeferredSteps {
  std::vector<TUndoStep> Steps;
};

// Carries out plan's steps in order; what stays is appended to kept (the plan's own skipped
// entries are not repeated), the steps that wait for env.Deferred to deferred. Returns false
// when the system refused something.
bool RunUninstallPlan(const TUninstallPlan& plan, const TUndoEnv& env,
                      std::vector<TKeptItem>& kept, TDeferredSteps& deferred);

// Runs the waiting steps once the deferred file can go (its program has ended); logWritten
// as in TUndoEnv.
void FinishDeferred(const TDeferredSteps& deferred, uint64_t logWritten);

// The full path of a log given on the command line (relative to the current folder).
std::string FullLogPath(const std::string& path);
