// Volume sets on the portable side: the names of numbered volume files, the archive names
// the relaunch accepts, and the batch text that restarts the program from its copy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "extractor/core/CommandLine.h"
#include "extractor/core/Volumes.h"

namespace sfx {
namespace {

TEST(ExtractorVolumes, NumberedNames) {
  const struct {
    const char* path;
    unsigned number;
    const char* want;
  } cases[] = {
      {"A:\\data.zip", 2, "A:\\data02.zip"},
      {"A:\\data01.zip", 2, "A:\\data02.zip"},       // the first volume's own number goes
      {"A:\\data.zip", 1, "A:\\data01.zip"},
      {"D:\\set\\pack7.cab", 12, "D:\\set\\pack12.cab"},
      {"A:\\data", 3, "A:\\data03"},                 // no extension: only the number
      {"A:\\v1.2\\data", 3, "A:\\v1.2\\data03"},     // a dot in a folder is no extension
      {"C:/v1.2/data", 4, "C:/v1.2/data04"},         // nor behind a forward slash
      {"A:\\disk.2.zip", 5, "A:\\disk.05.zip"},      // the last dot starts the extension
      {"A:\\set\\123.zip", 7, "A:\\set\\07.zip"},    // digits up to the folder go
      {"7.zip", 7, "707.zip"},                       // never the first character
      {"A:\\data.zip", 100, "A:\\data100.zip"},      // three digits when needed
      {"A:\\.zip", 2, "A:\\02.zip"},
      {"A:\\d.zip", 0, "A:\\d00.zip"},
      {"A:\\d.zip", 4294967295u, "A:\\d4294967295.zip"},
  };
  for (const auto& c : cases) {
    char out[kMaxPath];
    ASSERT_TRUE(NumberedVolumePath(c.path, c.number, out)) << c.path;
    EXPECT_STREQ(out, c.want) << c.path << " volume " << c.number;
  }
  // A name that no longer fits is refused, not cut.
  std::string almost = "C:\\" + std::string(kMaxPath - 8, 'n') + ".zip";
  char out[kMaxPath];
  EXPECT_FALSE(NumberedVolumePath(almost.c_str(), 1, out));
  EXPECT_STREQ(out, "");
  std::string fits = "C:\\" + std::string(kMaxPath - 10, 'n') + ".zip";
  EXPECT_TRUE(NumberedVolumePath(fits.c_str(), 1, out));
  EXPECT_EQ(std::strlen(out), kMaxPath - 1);
}

TEST(ExtractorVolumes, PlainFileNames) {
  const struct {
    const char* name;
    bool plain;
  } cases[] = {
      {"data.zip", true},      {"Disk 1 of 3.zip", true}, {"R&D (1).zip", true},
      {"", false},             {".", false},              {"..", false},
      {"..\\data.zip", false}, {"sub\\data.zip", false},  {"sub/data.zip", false},
      {"C:data.zip", false},   {"da\"ta.zip", false},     {"100%.zip", false},
      {"a*.zip", false},       {"a?.zip", false},         {"a|b.zip", false},
      {"a<b>.zip", false},     {"tab\t.zip", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
}

TEST(ExtractorVolumes, RelaunchBatchText) {
  const struct {
    const char* what;
    int family;
    bool safe_mode;
    const char* temp;
    const char* want;
  } cases[] = {
      {"NT family", 2, false, nullptr,
       "start /wait \"\" \"C:\\T\\SFX1.tmp\\sfx.exe\"  -a \"A:\\data.zip\"\r\n"
       "rmdir /s /q \"C:\\T\\SFX1.tmp\"\r\n"},
      {"NT 4", 1, false, nullptr,
       "start /wait \"\" \"C:\\T\\SFX1.tmp\\sfx.exe\"  -a \"A:\\data.zip\"\r\n"
       "rmdir /s /q \"C:\\T\\SFX1.tmp\"\r\n"},
      {"Windows 95", 0, false, nullptr,
       "start /wait \"C:\\T\\SFX1.tmp\\sfx.exe\"  -a \"A:\\data.zip\"\r\n"
       "deltree /Y \"C:\\T\\SFX1.tmp\"\r\n"},
      {"safe mode and a folder", 2, true, "C:\\R&D tmp",
       "start /wait \"\" \"C:\\T\\SFX1.tmp\\sfx.exe\" -s -t \"C:\\R&D tmp\" -a \"A:\\data.zip\"\r\n"
       "rmdir /s /q \"C:\\T\\SFX1.tmp\"\r\n"},
      {"a folder ending in a backslash", 2, false, "C:\\",
       "start /wait \"\" \"C:\\T\\SFX1.tmp\\sfx.exe\" -t \"C:\\.\" -a \"A:\\data.zip\"\r\n"
       "rmdir /s /q \"C:\\T\\SFX1.tmp\"\r\n"},
  };
  for (const auto& c : cases) {
    RelaunchBatch b;
    b.family = c.family;
    b.copy_path = "C:\\T\\SFX1.tmp\\sfx.exe";
    b.safe_mode = c.safe_mode;
    b.temp_folder = c.temp;
    b.archive_path = "A:\\data.zip";
    b.folder = "C:\\T\\SFX1.tmp";
    char out[1024];
    size_t n = MakeRelaunchBatch(b, out, sizeof out);
    EXPECT_STREQ(out, c.want) << c.what;
    EXPECT_EQ(n, std::strlen(c.want)) << c.what;
  }
}

// Paths never change what a line does: a "%" is doubled (the interpreter reads "%%" as one
// "%"), and the options the copy reads back are the ones this run was given.
TEST(ExtractorVolumes, RelaunchBatchKeepsPathsLiteral) {
  RelaunchBatch b;
  b.copy_path = "C:\\100%\\SFX2.tmp\\sfx.exe";
  b.temp_folder = "C:\\%TEMP%\\x y";
  b.safe_mode = true;
  b.archive_path = "Z:\\a%b\\data.zip";
  b.folder = "C:\\100%\\SFX2.tmp";
  char out[1024];
  ASSERT_GT(MakeRelaunchBatch(b, out, sizeof out), 0u);
  EXPECT_STREQ(out,
               "start /wait \"\" \"C:\\100%%\\SFX2.tmp\\sfx.exe\" -s -t \"C:\\%%TEMP%%\\x y\" "
               "-a \"Z:\\a%%b\\data.zip\"\r\nrmdir /s /q \"C:\\100%%\\SFX2.tmp\"\r\n");

  // The copy's options, as the copy parses the first line after the program's path.
  RelaunchBatch plain = b;
  plain.copy_path = "C:\\T\\sfx.exe";
  plain.temp_folder = "C:\\R&D tmp";
  plain.archive_path = "A:\\data.zip";
  ASSERT_GT(MakeRelaunchBatch(plain, out, sizeof out), 0u);
  std::string line(out, std::strstr(out, "\r\n"));
  const char* rest = std::strstr(line.c_str(), "sfx.exe\"") + 8;
  Options o;
  ASSERT_TRUE(ParseOptions(rest, &o));
  EXPECT_TRUE(o.safe_mode);
  EXPECT_STREQ(o.temp, "C:\\R&D tmp");
  EXPECT_STREQ(o.archive, "A:\\data.zip");
}

TEST(ExtractorVolumes, RelaunchBatchThatDoesNotFit) {
  RelaunchBatch b;
  b.copy_path = "C:\\T\\sfx.exe";
  b.archive_path = "A:\\data.zip";
  b.folder = "C:\\T";
  char out[1024];
  size_t n = MakeRelaunchBatch(b, out, sizeof out);
  ASSERT_GT(n, 0u);
  // Every size short of the whole text (and its terminator) is refused with an empty text.
  for (size_t size = 1; size <= n; ++size) {
    char small[1024];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(MakeRelaunchBatch(b, small, size), 0u) << size;
    EXPECT_EQ(small[0], '\0') << size;
    EXPECT_EQ(small[size], 'x') << size;  // nothing written past the buffer
  }
  EXPECT_EQ(MakeRelaunchBatch(b, out, n + 1), n);
}

}  // namespace
}  // namespace sfx
