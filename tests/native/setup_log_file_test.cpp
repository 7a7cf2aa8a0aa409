// The log on real files of this machine (the POSIX side of the log's file): writing,
// reopening and appending, a file cut when the log shrinks, a folder that cannot take the
// log, and names that are taken by something that is no readable log.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "setup/log/UninstallLog.h"
#include "setup/log/UninstallLogReader.h"
#include "setup_script_fixture.h"

namespace {

// The file's bytes, at most the first limit of them.
std::string FileBytes(const std::string& path, size_t limit = 1 << 20) {
  std::string out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "<missing>";
  char buffer[4096];
  size_t got;
  while (out.size() < limit && (got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    out.append(buffer, got);
  std::fclose(f);
  return out;
}

TEST(LogFile, WriteReopenAppendAndShrink) {
  fixture::TempDir dir;
  const std::string path = dir.File("DelList.lst");
  {
    TUninstallLog log(path);
    log.WriteString("UnParvane", "Title", "T");
    log.WriteInteger("UnDir", "UnDirs", 0);
    EXPECT_EQ(FileBytes(path), "[UnParvane]\r\nTitle=T\r\n\r\n[UnDir]\r\nUnDirs=0\r\n");
  }
  {
    TUninstallLog log(path);
    EXPECT_EQ(log.ReadString("UnParvane", "Title"), "T");
    log.WriteString("UnGroups", "UnGroupName", "Skupina");
    log.WriteString("UnParvane", "Title", "Longer title");
  }
  EXPECT_EQ(FileBytes(path),
            "[UnParvane]\r\nTitle=Longer title\r\n\r\n[UnDir]\r\nUnDirs=0\r\n"
            "\r\n[UnGroups]\r\nUnGroupName=Skupina\r\n");
  {
    TUninstallLog log(path);
    log.EraseSection("UnDir");  // the file gets shorter: its old end is cut off
    log.WriteString("UnParvane", "Title", "T");
    EXPECT_FALSE(log.Failed());
  }
  EXPECT_EQ(FileBytes(path), "[UnParvane]\r\nTitle=T\r\n\r\n[UnGroups]\r\nUnGroupName=Skupina\r\n");

  TUninstallLogReader reader;
  ASSERT_EQ(reader.Load(path), TLogFileStatus::kOk);
  EXPECT_EQ(reader.ReadString("UnGroups", "UnGroupName"), "Skupina");
  EXPECT_EQ(reader.Load(dir.File("none.lst")), TLogFileStatus::kMissing);
}

TEST(LogFile, UnwritableFolderFailsQuietly) {
  fixture::TempDir dir;
  const std::string bad = dir.File("no such folder/DelList.lst");
  TUninstallLog log(bad);
  log.WriteString("UnParvane", "Title", "T");
  log.Close();
  EXPECT_TRUE(log.Failed());
  EXPECT_EQ(log.ReadString("UnParvane", "Title"), "T");
  EXPECT_FALSE(LogNameTaken(bad));
}

// Things of the log's name that cannot be read whole are never written over.
TEST(LogFile, NamesTakenByWhatCannotBeRead) {
  fixture::TempDir dir;
  const std::string folder = dir.File("DelList.lst");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string large = dir.File("DelList1.lst");
  fixture::WriteBytes(large, "[Other]\r\nkey=kept\r\n");
  ASSERT_EQ(truncate(large.c_str(), static_cast<off_t>(kLogFileMaxBytes + 1)), 0);  // sparse

  for (const std::string& path : {folder, large}) {
    EXPECT_TRUE(LogNameTaken(path)) << path;
    TUninstallLogReader reader;
    EXPECT_EQ(reader.Load(path), TLogFileStatus::kUnreadable) << path;
    TUninstallLog log(path);
    log.WriteString("UnParvane", "Title", "T");
    log.Close();
    EXPECT_TRUE(log.Failed()) << path;
  }
  struct stat info;
  ASSERT_EQ(stat(large.c_str(), &info), 0);
  EXPECT_EQ(static_cast<uint64_t>(info.st_size), kLogFileMaxBytes + 1);
  EXPECT_EQ(FileBytes(large, 19).substr(0, 19), "[Other]\r\nkey=kept\r\n");
  EXPECT_TRUE(LogNameTaken(folder));
}

TEST(LogFile, UnreadableFileIsNotWrittenOver) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  fixture::TempDir dir;
  const std::string path = dir.File("DelList.lst");
  fixture::WriteBytes(path, "[Other]\r\nkey=kept\r\n");
  ASSERT_EQ(chmod(path.c_str(), 0200), 0);  // writable, not readable
  {
    TUninstallLog log(path);
    log.WriteString("UnParvane", "Title", "T");
    log.Close();
    EXPECT_TRUE(log.Failed());
  }
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  EXPECT_EQ(FileBytes(path), "[Other]\r\nkey=kept\r\n");
}

}  // namespace
