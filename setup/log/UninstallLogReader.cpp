// Reading a log (see UninstallLogReader.h).
#include "setup/log/UninstallLogReader.h"

TLogFileStatus TUninstallLogReader::Load(TLogFile& file) {
  std::string text;
  const TLogFileStatus status = file.ReadAll(text);
  ini_.Parse(text);  // empty unless the file was read whole
  file.Close();
  return status;
}
