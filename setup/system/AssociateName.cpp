// Names of file associations (see Associate.h). Portable.
#include "setup/system/Associate.h"

bool PrepareAssociation(TAssociateItem& item) {
  std::string ext;
  for (char c : item.Ext) {
    if (c != '.') ext.push_back(c);
  }
  item.Ext = ext;
  if (item.Ext.empty() || item.Prg.empty()) return false;
  item.Ext = "." + item.Ext;
  if (item.Key.empty()) item.Key = item.Ext.substr(1) + "_auto_file";
  return true;
}

std::string OpenCommandOf(const std::string& program) {
  // A path with blanks is quoted: unquoted, the shell would first try to start what lies
  // before the first blank ("C:\Program.exe" for "C:\Program Files\App\View.exe").
  const bool blank = program.find_first_of(" \t") != std::string::npos;
  if (blank && program.front() != '"') return "\"" + program + "\" \"%1\"";
  return program + " \"%1\"";
}
