// The extractor's Windows layer against the real Win32 behaviour (under wine64): mapping a
// file, the system's error text cut to 450 characters, the base-folder kinds and their
// fallbacks, folders and output files (complete, incomplete, replacing an existing file),
// and the file information text of the overwrite question.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "extractor/app/Startup_win.h"
#include "extractor/base/Format_win.h"
#include "extractor/core/Messages.h"
#include "extractor/work/Output_win.h"
#include "extractor/work/Report_win.h"
#include "extractor/work/Run_win.h"
#include "tests/native/extractor_fake_asking.h"
#include "tests/win/extractor_testutil_win.h"

namespace sfx {
namespace {

using sfxtest::Exists;
using sfxtest::Folder;
using sfxtest::RemoveTree;
using sfxtest::WriteBytes;

std::string ReadBytes(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  char buf[4096];
  DWORD n = 0;
  ReadFile(h, buf, sizeof buf, &n, nullptr);
  CloseHandle(h);
  return std::string(buf, n);
}

TEST(ExtractorPlatform, OpenAndMap) {
  std::string path = Folder() + "\\mapped.bin";
  WriteBytes(path, "MZ mapped content");
  MappedFile f;
  DWORD error = 1;
  ASSERT_EQ(OpenAndMap(path.c_str(), &f, &error), 0);
  EXPECT_EQ(error, 0u);
  EXPECT_EQ(f.size, 17u);
  EXPECT_EQ(std::memcmp(f.base(), "MZ mapped", 9), 0);
  ReleaseMapped(&f);
  EXPECT_EQ(f.base(), nullptr);
  EXPECT_FALSE(f.mapping.Valid());
  EXPECT_FALSE(f.file.Valid());

  EXPECT_EQ(OpenAndMap((Folder() + "\\missing.bin").c_str(), &f, &error), kMsgOpenArchive);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(f.file.Valid());

  std::string empty = Folder() + "\\empty.bin";
  WriteBytes(empty, "");
  ASSERT_EQ(OpenAndMap(empty.c_str(), &f, &error), 0);  // too short for anything, not an error here
  EXPECT_EQ(f.size, 0u);
  ReleaseMapped(&f);
}

TEST(ExtractorPlatform, SystemTextIsAppendedAndCut) {
  char text[600];
  MessageWithSystemText(kMsgOpenArchive, ERROR_FILE_NOT_FOUND, text, 451);
  std::string t = text;
  EXPECT_EQ(t.rfind(MessageText(kMsgOpenArchive), 0), 0u);
  EXPECT_GT(t.size(), std::strlen(MessageText(kMsgOpenArchive)));
  EXPECT_NE(t.back(), '\n');
  // The explanation is cut where the text reaches the limit: 450 characters, or less room.
  std::string long_error = std::string(MessageText(kMsgOpenArchive));
  MessageWithSystemText(kMsgOpenArchive, ERROR_FILE_NOT_FOUND, text, long_error.size() + 5);
  EXPECT_EQ(std::strlen(text), long_error.size() + 4);
  EXPECT_EQ(std::string(text).substr(long_error.size()), t.substr(long_error.size(), 4));
  MessageWithSystemText(kMsgHelp, ERROR_NOT_SUPPORTED, text, sizeof text);
  EXPECT_LE(std::strlen(text), 450u);
  EXPECT_EQ(std::string(text).rfind(std::string(MessageText(kMsgHelp)).substr(0, 100), 0), 0u);
  MessageWithSystemText(kMsgCrc, 0, text, 451);
  EXPECT_STREQ(text, "Chyba CRC.");
}

// A self-extracting file in memory: the header's base kind and strings are what matters.
struct FakeFile {
  std::vector<uint8_t> bytes;
  void Build(uint32_t flags, const std::string& sub_folder, const std::string& layout,
             const std::string& registry_value = "") {
    bytes = sfxtest::ProgramImage();
    size_t h = bytes.size();
    bytes.resize(h + 44, 0);
    std::memcpy(&bytes[h], "KvTr", 4);
    Put32(h + 6, flags);
    Put32(h + 34, 0xFFFFFFFF);
    bytes.push_back(0);  // command
    auto add = [&](const std::string& s) {
      size_t at = bytes.size() - h;
      bytes.insert(bytes.end(), s.begin(), s.end());
      bytes.push_back(0);
      return static_cast<uint32_t>(at);
    };
    uint32_t empty = add("");
    for (uint32_t f : {20u, 22u, 26u, 28u, 30u, 38u, 40u, 42u}) Put16(h + f, empty);
    Put16(h + 24, add(sub_folder));
    size_t spec_at = bytes.size() - h;
    if ((flags & 0xF000) == 0x4000) {
      bytes.resize(bytes.size() + 4);
      Put32(h + spec_at, 0x80000001);  // HKEY_CURRENT_USER
      add(layout);
      add(registry_value);
    } else {
      add(layout);
    }
    Put16(h + 32, static_cast<uint32_t>(spec_at));
    Put16(h + 4, static_cast<uint32_t>(bytes.size() - h));
    bytes.resize(bytes.size() + 22, 0);  // room for an end record
    Put32(h + 10, 0);
  }
  void Put16(size_t at, uint32_t v) { sfxtest::Put16(bytes, at, v); }
  void Put32(size_t at, uint32_t v) { sfxtest::Put32(bytes, at, v); }
};

struct DestinationCase {
  const char* what;
  uint32_t kind;
  const char* sub_folder;
  const char* layout;
  std::string want;  // expected destination
  bool safe_mode;
};

TEST(ExtractorPlatform, BaseFolderKinds) {
  sfx::Run run;
  FakeAsking asking;
  run.ask = &asking;
  char windows[MAX_PATH], system[MAX_PATH], temp[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  GetSystemDirectoryA(system, MAX_PATH);
  GetTempPathA(MAX_PATH, temp);
  std::string temp_folder = temp;
  temp_folder.pop_back();
  std::string cwd = Folder();
  SetEnvironmentVariableA("PARVANE_SFX_BASE", "C:\\from env");
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\ParvaneSfxTest", 0, nullptr, 0, KEY_WRITE,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char kValue[] = "%SystemRoot%\\fromreg";
  RegSetValueExA(key, "Dir", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(kValue), sizeof kValue);
  RegCloseKey(key);

  const DestinationCase cases[] = {
      {"temp", 0x1000, "", "", temp_folder, false},
      {"temp with sub-folder", 0x1000, "a\\..\\b", "", temp_folder + "\\b", false},
      {"windows", 0x2000, "", "", windows, false},
      {"system", 0x3000, "x", "", std::string(system) + "\\x", false},
      {"environment", 0x5000, "", "PARVANE_SFX_BASE", "C:\\from env", false},
      {"missing environment", 0x5000, "", "PARVANE_SFX_MISSING", cwd, true},
      {"registry", 0x4000, "", "Software\\ParvaneSfxTest", std::string(windows) + "\\fromreg", false},
      {"missing registry key", 0x4000, "", "Software\\ParvaneSfxMissing", cwd, false},
      {"current", 0x0000, "sub", "", cwd + "\\sub", false},
      {"sub-folder to the root", 0x2000, "..\\..\\..\\..", "", std::string(windows).substr(0, 3), false},
  };
  for (const DestinationCase& c : cases) {
    FakeFile f;
    f.Build(c.kind, c.sub_folder, c.layout, "Dir");
    ASSERT_EQ(ReadSfxHeader(f.bytes.data(), static_cast<uint32_t>(f.bytes.size()), &run.header), 0) << c.what;
    char dest[kMaxPath] = {};
    run.destination = dest;
    run.safe_mode = false;
    run.temp_given = false;
    EXPECT_EQ(DetermineDestination(run), 0) << c.what;
    EXPECT_STREQ(dest, c.want.c_str()) << c.what;
    EXPECT_EQ(run.safe_mode, c.safe_mode) << c.what;
  }
  // The -t folder is the base of kind 0x1000.
  FakeFile f;
  f.Build(0x1000, "", "");
  ASSERT_EQ(ReadSfxHeader(f.bytes.data(), static_cast<uint32_t>(f.bytes.size()), &run.header), 0);
  char dest[kMaxPath];
  std::strcpy(dest, (cwd + "\\").c_str());
  run.destination = dest;
  run.temp_given = true;
  EXPECT_EQ(DetermineDestination(run), 0);
  EXPECT_STREQ(dest, cwd.c_str());
  // A relative -t folder becomes absolute.
  CreateDirectoryA("rel", nullptr);
  std::strcpy(dest, "rel");
  EXPECT_EQ(DetermineDestination(run), 0);
  EXPECT_STREQ(dest, (cwd + "\\rel").c_str());
  run.temp_given = false;
  run.destination = nullptr;
  RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\ParvaneSfxTest");
}

TEST(ExtractorPlatform, FoldersAndOutputFiles) {
  sfx::Run run;
  FakeAsking asking;
  run.ask = &asking;
  std::string base = Folder() + "\\out";
  RemoveTree(base);
  run.answers.store(kOverwriteAll | kOverwriteProtected);
  std::string deep = base + "\\a\\b\\c";
  ASSERT_TRUE(CreateFolders(run, deep.c_str(), false));
  EXPECT_TRUE(Exists(deep));

  CdEntry e;
  e.uncompressed = 5;
  FILETIME t;
  GetSystemTimeAsFileTime(&t);

  // A new file, complete: attributes applied.
  std::string file = base + "\\x\\new.txt";
  ASSERT_TRUE(CreateOutput(run, file.c_str(), e, t, "archive\\new.txt"));
  ASSERT_TRUE(WriteOutput(run, reinterpret_cast<const uint8_t*>("hello"), 5));
  ASSERT_TRUE(FinishOutput(run, true, FILE_ATTRIBUTE_READONLY | 0x10 /* folder bit is not a file's */, &t));
  EXPECT_EQ(ReadBytes(file), "hello");
  EXPECT_EQ(GetFileAttributesA(file.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY),
            static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));

  // Overwriting the read-only file, but the entry turns out incomplete: the old file stays.
  ASSERT_TRUE(CreateOutput(run, file.c_str(), e, t, "archive\\new.txt"));
  ASSERT_TRUE(WriteOutput(run, reinterpret_cast<const uint8_t*>("XX"), 2));
  EXPECT_FALSE(FinishOutput(run, false, 0, &t));
  EXPECT_EQ(ReadBytes(file), "hello");

  // Overwriting completely replaces it; no temporary file is left.
  ASSERT_TRUE(CreateOutput(run, file.c_str(), e, t, "archive\\new.txt"));
  ASSERT_TRUE(WriteOutput(run, reinterpret_cast<const uint8_t*>("world"), 5));
  ASSERT_TRUE(FinishOutput(run, true, 0, &t));
  EXPECT_EQ(ReadBytes(file), "world");
  EXPECT_EQ(GetFileAttributesA(file.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  WIN32_FIND_DATAA item;
  HANDLE find = FindFirstFileA((base + "\\x\\*").c_str(), &item);
  int count = 0;
  do {
    if (item.cFileName[0] != '.') ++count;
  } while (FindNextFileA(find, &item));
  FindClose(find);
  EXPECT_EQ(count, 1);

  // A new file that is incomplete is deleted.
  std::string partial = base + "\\partial.txt";
  ASSERT_TRUE(CreateOutput(run, partial.c_str(), e, t, "archive\\partial.txt"));
  ASSERT_TRUE(WriteOutput(run, reinterpret_cast<const uint8_t*>("par"), 3));
  FinishOutput(run, false, 0, &t);
  EXPECT_FALSE(Exists(partial));

  // The folder of the previous file is taken to exist; one removed meanwhile is made again.
  std::string first = base + "\\gone\\one.txt";
  ASSERT_TRUE(CreateOutput(run, first.c_str(), e, t, "archive\\one.txt"));
  ASSERT_TRUE(FinishOutput(run, true, 0, &t));
  ASSERT_TRUE(DeleteFileA(first.c_str()));
  ASSERT_TRUE(RemoveDirectoryA((base + "\\gone").c_str()));
  std::string second = base + "\\gone\\two.txt";
  ASSERT_TRUE(CreateOutput(run, second.c_str(), e, t, "archive\\two.txt"));
  ASSERT_TRUE(WriteOutput(run, reinterpret_cast<const uint8_t*>("two"), 3));
  ASSERT_TRUE(FinishOutput(run, true, 0, &t));
  EXPECT_EQ(ReadBytes(second), "two");

  // A folder where the file should go: the creation error (skipped here, as after "Skip
  // all"), no output, the folder untouched.
  run.answers.store(kSkipCreate);
  EXPECT_FALSE(CreateOutput(run, (base + "\\a").c_str(), e, t, "archive\\a"));
  EXPECT_EQ(run.abort.load(), 0);
  EXPECT_TRUE(Exists(base + "\\a\\b\\c"));

  // Skip every existing file: no output, the file untouched.
  run.answers.store(kSkipExisting);
  EXPECT_FALSE(CreateOutput(run, file.c_str(), e, t, "archive\\new.txt"));
  EXPECT_EQ(ReadBytes(file), "world");
  EXPECT_EQ(run.abort.load(), 0);
  run.answers.store(0);
}

TEST(ExtractorPlatform, FileInfoText) {
  SYSTEMTIME st = {};
  st.wYear = 2024;
  st.wMonth = 3;
  st.wDay = 7;
  st.wHour = 12;
  FILETIME local, utc;
  SystemTimeToFileTime(&st, &local);
  LocalFileTimeToFileTime(&local, &utc);
  char text[160];
  FileInfoText(1234567, utc, text, sizeof text);
  std::string t = text;
  // "1 234 567, <date>, <time>" with the locale's separator (a no-break space in Czech).
  EXPECT_EQ(t.find("1"), 0u);
  EXPECT_NE(t.find("234"), std::string::npos);
  EXPECT_NE(t.find("567, "), std::string::npos);
  EXPECT_NE(t.find("2024"), std::string::npos);
  EXPECT_NE(t.find("12"), std::string::npos);
}

}  // namespace
}  // namespace sfx
