// Reading an uninstall log without writing it, for the uninstaller: the sections and keys
// in file order and their values, by setup's one INI reading rule (setup/script/IniFile.h),
// so the uninstaller finds exactly what the installation wrote and what the system's own
// INI reader would find. The file is read whole through a TLogFile and then let go; the
// object holds no file.
//
//   TUninstallLogReader log;
//   if (log.Load(path) != TLogFileStatus::kOk) ...   // missing or unreadable
//   for (int n = 1; n <= log.ReadInteger("UnSections", "UnFiles", 0); ++n)
//     Remove(log.ReadString("UnSections", "UnFile" + std::to_string(n) + "Path"));
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "setup/log/LogFile.h"
#include "setup/script/IniFile.h"

class TUninstallLogReader {
 public:
  // Reads the log at path on this platform; anything but kOk leaves the object empty.
  TLogFileStatus Load(const std::string& path) { return Load(*OpenLogFile(path)); }
  TLogFileStatus Load(TLogFile& file);
  // A log's text held in memory.
  void Parse(const std::string& text) { ini_.Parse(text); }

  // Section names in file order, each once.
  std::vector<std::string> SectionNames() const { return ini_.ReadSectionNames(); }
  // A section's key names in file order, each once (empty when the section is missing).
  std::vector<std::string> KeyNames(const std::string& section) const {
    return ini_.ReadSectionKeys(section);
  }

  bool SectionExists(const std::string& section) const { return ini_.SectionExists(section); }
  bool ValueExists(const std::string& section, const std::string& key) const {
    return ini_.ValueExists(section, key);
  }
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& fallback = std::string()) const {
    return ini_.ReadString(section, key, fallback);
  }
  // Counters: decimal (or the reader's hexadecimal forms); malformed gives the fallback.
  int32_t ReadInteger(const std::string& section, const std::string& key, int32_t fallback) const {
    return ini_.ReadInteger(section, key, fallback);
  }

 private:
  TIniFile ini_;
};
