// RunInstallation (see Installation_win.h).
//
// The log gets a name no earlier installation into the same folder used (DelList.lst,
// DelList1.lst, ...), chosen before the first action runs; every action expands with the
// run's expander and <DelListFile> set to it. An error of any action (package, disk,
// registry, shell) ends the sequence: the later actions do not run and the error goes on to
// the caller. Each action has written its counters by then, so
// the log on disk describes exactly what was done.
#include "setup/system/Installation_win.h"

#include "setup/install/Install_win.h"
#include "setup/script/Macros.h"
#include "setup/system/Associate_win.h"
#include "setup/system/ProgramGroup_win.h"
#include "setup/system/Registry_win.h"
#include "setup/system/RunPrograms_win.h"
#include "setup/system/ShortCut_win.h"
#include "setup/log/LogFormat.h"
#include "setup/log/UninstallLog.h"

TInstallEnv ModelInstallEnv(const TSetup& setup, const TExpander& expander) {
  TInstallEnv env;
  env.Expand = [&expander](const std::string& text) { return expander.Expand(text); };
  env.Title = setup.Params.Title;
  env.DateText = expander.StartDateText();
  env.TimeText = expander.StartTimeText();
  env.Start = expander.Start();
  return env;
}

std::string RunInstallation(const TSetup& setup, const TChoices& choices,
                            const TExpander& expander, const std::string& package,
                            const TInstallEnv& callbacks) {
  // Which kinds of file section are installed decides which registry lists apply.
  bool database = false, uninstaller = false, userScript = false;
  for (const TSectionItem& s : choices.Sections) {
    if (!s.Selected) continue;
    database = database || s.Type == kSectionDatabase;
    uninstaller = uninstaller || s.Type == kSectionUninstall;
    userScript = userScript || s.Type == kSectionUserScript;
  }

  const std::string logPath = ChooseUninstallLogName(expander.Expand("<InstallDir>"));
  const TExpander run = expander.With(TMacro::DelListFile, logPath);

  TInstallEnv env = ModelInstallEnv(setup, run);
  env.Progress = callbacks.Progress;
  env.AskConflict = callbacks.AskConflict;
  InstallSections(choices.Sections, env, logPath, unlog::kFiles, choices.BackUpFiles, package);
  ApplyRegItems(setup.Regs, run, logPath, unlog::kRegs);
  if (database) ApplyRegItems(setup.RegsBDE, run, logPath, unlog::kRegsBDE);
  if (uninstaller) ApplyRegItems(setup.RegsInstall, run, logPath, unlog::kRegsInstall);
  if (userScript) ApplyRegItems(setup.RegsUserScript, run, logPath, unlog::kRegsUserScript);
  ApplyGroupItems(setup.Groups, choices.GroupName, run, logPath, unlog::kGroups);
  ApplyShortCuts(setup.ShortCuts, run, logPath, unlog::kShortCuts);
  ApplyAssociations(setup.Associates, run, logPath, unlog::kAssociates);
  RunItems(setup.Runs, run);
  return logPath;
}
