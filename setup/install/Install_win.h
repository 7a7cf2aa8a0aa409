// The Windows half of the file installation (see Install.h): the file-system steps and the
// installation of the selected sections' files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "setup/install/Install.h"

// Creates the missing folders of the chain and appends each one it created to created.
bool CreateFolderChain(const std::string& folder, std::vector<std::string>& created);
void ReadFileInfo(const std::string& path, TFileInfo& info);
bool StampCreationTime(const std::string& path, const TStartTime& start);
// The first name in folder that nothing holds, for a backup of name.
std::string FreeBackupName(const std::string& folder, const std::string& name);
// Moves file to the first free backup name in folder; folder becomes that name (also when
// the move fails).
bool MoveToBackUp(const std::string& file, const std::string& name, std::string& folder);
// Free bytes of the drive of path, or -1.
int64_t DiskFreeSpace(const std::string& path);
// The size as text with the user's separators: "0 B", "1,024 B", "1.5 KB".
std::string SizeText(int64_t value, bool inKB);

// Creates the backup folder and the selected sections' folders, writes the log's head
// ("UnParvane" Title/InstallDate/InstallTime) and the created folders into dirSection, and
// sets the progress record's TotalSize. Nothing happens for an empty section list.
void WriteUninstallHead(const std::vector<TSectionItem>& sections, const TInstallEnv& env,
                        const std::string& logPath, const std::string& dirSection);
// WriteUninstallHead(..., "UnDir"), then every file of every selected section, recorded in
// filesSection (filesSection + "BDE" for type 8). Errors of the package or of the disk end
// it; the counters are written first, so the log names exactly the files installed.
void InstallSections(const std::vector<TSectionItem>& sections, const TInstallEnv& env,
                     const std::string& logPath, const std::string& filesSection,
                     bool keepBackups, const std::string& package);
