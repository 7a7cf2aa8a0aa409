// Reading uninstall logs as the uninstaller will: sections and keys in file order, values
// and counters by the one INI rule, a log read back exactly as the writer wrote it, and
// logs that are missing or cannot be read.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "setup/log/UninstallLog.h"
#include "setup/log/UninstallLogReader.h"
#include "setup_log_support.h"

namespace {

using logtest::MemoryFile;
using logtest::TMemoryDisk;
using logtest::TMemoryLogFile;

using TKeys = std::vector<std::pair<std::string, std::string>>;

TEST(LogReader, WhatTheWriterWroteReadsBackInOrder) {
  const std::vector<std::pair<std::string, TKeys>> written = {
      {"UnParvane", {{"Title", "P\xF8\xEDklad"}, {"InstallDate", "7.3.2001"}, {"InstallTime", "9:5:0"}}},
      {"UnDir", {{"UnDirs", "1"}, {"UnDir1", "C:\\Prog"}}},
      {"UnSections", {{"UnFiles", "1"}, {"UnFile1Path", "C:\\Prog\\a.exe"}, {"UnFile1BackUp", ""}}},
      {"UnShortCuts", {{"UnFiles", "0"}, {"UnDirs", "0"}}},
  };
  TMemoryDisk disk;
  {
    TUninstallLog log("DelList.lst", MemoryFile(disk));
    // Interleaved as the steps write them: counters first, entries, counters again.
    for (const auto& section : written) log.WriteInteger(section.first, section.second[0].first, 0);
    for (const auto& section : written)
      for (const auto& key : section.second) log.WriteString(section.first, key.first, key.second);
  }
  TUninstallLogReader reader;
  TMemoryLogFile file(disk);
  ASSERT_EQ(reader.Load(file), TLogFileStatus::kOk);
  EXPECT_FALSE(disk.open);

  std::vector<std::string> names;
  for (const auto& section : written) names.push_back(section.first);
  EXPECT_EQ(reader.SectionNames(), names);
  for (const auto& section : written) {
    std::vector<std::string> keys;
    for (const auto& key : section.second) {
      keys.push_back(key.first);
      EXPECT_EQ(reader.ReadString(section.first, key.first, "<missing>"), key.second) << key.first;
    }
    EXPECT_EQ(reader.KeyNames(section.first), keys) << section.first;
  }
  EXPECT_EQ(reader.ReadInteger("UnSections", "UnFiles", -1), 1);
  EXPECT_EQ(reader.ReadInteger("unsections", "unfile1path", -1), -1);  // not a number
  EXPECT_TRUE(reader.ValueExists("UnSections", "UnFile1BackUp"));    // empty, yet there
  EXPECT_FALSE(reader.ValueExists("UnSections", "UnFile2Path"));
  EXPECT_FALSE(reader.SectionExists("UnRegs"));
  EXPECT_TRUE(reader.KeyNames("UnRegs").empty());
}

// The same rule as the script's reader: the first duplicate wins, other lines are not keys.
TEST(LogReader, DuplicatesAndStrayLines) {
  TUninstallLogReader reader;
  reader.Parse(
      "stray=1\r\n"
      "[UnRegs]\r\nUnRegKeys=2\r\nUNREGKEYS=5\r\n;UnReg1Key=comment\r\nUnReg1Key=HKEY_X\r\n"
      "\r\n[unregs]\r\nUnReg2Key=HKEY_Y\r\n"
      "\r\n[UnGroups]\r\nUnGroupName\r\nUnGroupName=later\r\n");
  EXPECT_EQ(reader.SectionNames(), (std::vector<std::string>{"UnRegs", "UnGroups"}));
  EXPECT_EQ(reader.KeyNames("UNREGS"), (std::vector<std::string>{"UnRegKeys", "UnReg1Key"}));
  EXPECT_EQ(reader.ReadInteger("UnRegs", "UnRegKeys", 0), 2);
  EXPECT_EQ(reader.ReadString("UnRegs", "UnReg1Key"), "HKEY_X");
  EXPECT_EQ(reader.ReadString("UnRegs", "UnReg2Key", "<missing>"), "<missing>");  // in the second [unregs]
  EXPECT_EQ(reader.ReadString("UnGroups", "UnGroupName", "<missing>"), "<missing>");
  EXPECT_EQ(reader.ReadString("", "stray", "<missing>"), "<missing>");
}

TEST(LogReader, MissingAndUnreadableLogsReadAsEmpty) {
  struct Case {
    const char* what;
    TMemoryDisk disk;
    TLogFileStatus status;
  };
  TMemoryDisk locked = TMemoryDisk::Holding("[UnDir]\r\nUnDirs=0\r\n");
  locked.unreadable = true;
  Case cases[] = {
      {"missing", TMemoryDisk(), TLogFileStatus::kMissing},
      {"unreadable", locked, TLogFileStatus::kUnreadable},
  };
  for (Case& c : cases) {
    TUninstallLogReader reader;
    reader.Parse("[Old]\r\nk=v\r\n");  // a load replaces what was there
    TMemoryLogFile file(c.disk);
    EXPECT_EQ(reader.Load(file), c.status) << c.what;
    EXPECT_TRUE(reader.SectionNames().empty()) << c.what;
    EXPECT_FALSE(c.disk.open) << c.what;
  }
}

}  // namespace
