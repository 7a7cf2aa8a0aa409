// RunInstallation: every installation action in its fixed order, each writing its own
// section of the uninstall log.
//
// The log gets a name no earlier installation into the same folder used (DelList.lst,
// DelList1.lst, ...), which becomes <DelListFile> before the first action runs. An error of
// any action (package, disk, registry, shell) ends the sequence: the later actions do not
// run and the error goes on to the caller. Each action has written its counters by then, so
// the log on disk describes exactly what was done.
#include "setup/package/Install.h"
#include "setup/script/Macros.h"
#include "setup/script/Setup.h"
#include "setup/log/UninstallLog.h"

void TSetup::RunInstallation(const std::string& package, std::string& logPath) {
  // Which kinds of file section are installed decides which registry lists apply.
  bool database = false, uninstaller = false, userScript = false;
  for (int32_t i = 0; i < Sections.Count(); ++i) {
    const TSectionItem s = Sections.Get(i);
    if (!s.Selected) continue;
    database = database || s.Type == kSectionDatabase;
    uninstaller = uninstaller || s.Type == kSectionUninstall;
    userScript = userScript || s.Type == kSectionUserScript;
  }

  logPath = ChooseUninstallLogName(ExpandMacros("<InstallDir>"));
  SetMacroValue(TMacro::DelListFile, logPath);

  Sections.InstallSections(logPath, "UnSections", Params.BackUpFiles, package);
  Regs.ApplyRegItems(logPath, "UnRegs");
  if (database) RegsBDE.ApplyRegItems(logPath, "UnRegsBDE");
  if (uninstaller) RegsInstall.ApplyRegItems(logPath, "UnRegsInstall");
  if (userScript) RegsUserScript.ApplyRegItems(logPath, "UnRegsUserScript");
  Groups.ApplyGroupItems(logPath, "UnGroups");
  ShortCuts.ApplyShortCuts(logPath, "UnShortCuts");
  Associates.ApplyAssociations(logPath, "UnAssociates");
  Runs.RunItems();
}
