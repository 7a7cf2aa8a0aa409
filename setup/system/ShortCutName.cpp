// Names of shortcut files (see ShortCut.h). Portable.
#include "setup/system/CommandLine.h"
#include "setup/system/ShortCut.h"

std::string ShortCutNameOf(const std::string& fileName) {
  const std::string name = PathFileName(fileName);
  const size_t dot = name.rfind('.');
  // Only the last extension goes, at the end of the name: "setup.exe.config.exe" keeps
  // "setup.exe.config".
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string ShortCutPath(const TShortCutItem& item) {
  const std::string name = item.Name.empty() ? ShortCutNameOf(item.FileName) : item.Name;
  return item.Path + "\\" + name + ".lnk";
}
