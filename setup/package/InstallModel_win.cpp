// The file installation as operations of the section list: takes the records, the macro
// table, the script's title and the start time from the process-wide model and hands them
// to the installation functions of InstallSections_win.cpp.
#include "setup/app/Globals.h"
#include "setup/package/Install.h"
#include "setup/script/ItemLists.h"
#include "setup/script/Macros.h"
#include "setup/script/Setup.h"

namespace {

TInstallEnv ModelEnv() {
  TInstallEnv env;
  env.Expand = [](const std::string& text) { return ExpandMacros(text); };
  if (Setup != nullptr) env.Title = Setup->Params.Title;
  env.DateText = StartDateText();
  env.TimeText = StartTimeText();
  env.Start = StartTime;
  return env;
}

std::vector<TSectionItem> Records(const TSectionItems& list) {
  std::vector<TSectionItem> out(static_cast<size_t>(list.Count()));
  for (int32_t i = 0; i < list.Count(); ++i) list.Get(i, out[static_cast<size_t>(i)]);
  return out;
}

}  // namespace

void TSectionItems::WriteUninstallHead(const std::string& logPath,
                                       const std::string& folderSection) {
  ::WriteUninstallHead(Records(*this), ModelEnv(), logPath, folderSection);
}

void TSectionItems::InstallSections(const std::string& logPath, const std::string& fileSection,
                                    bool backUpFiles, const std::string& package) {
  ::InstallSections(Records(*this), ModelEnv(), logPath, fileSection, backUpFiles, package);
}
