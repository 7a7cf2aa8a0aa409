// Creating and renaming files by their bare names in a folder held open, against the real
// file system under wine64: the same files as by full paths, the same refusals, and nothing
// made for a name the path functions would rewrite.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "setup/base/Files_win.h"
#include "setup_install_support.h"

namespace {

using install_test::FileText;
using install_test::FolderExists;
using install_test::FreshFolder;
using install_test::PutFile;

bool Present(const std::string& path) { return install_test::FileExists(path); }

void Put(HANDLE file, const std::string& data) {
  DWORD put = 0;
  ASSERT_TRUE(WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &put, nullptr));
}

TEST(OpenFolder, CreatesAndRenamesByBareNames) {
  const std::string dir = FreshFolder("open-folder");
  TOpenFolder folders;
  HANDLE folder = folders.Open(dir);
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folders.Open(dir), folder) << "the same folder stays open";

  HANDLE file = CreateFileIn(folder, "~IVI_a.txt", GENERIC_WRITE | DELETE, 0, CREATE_NEW);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  Put(file, "new");
  EXPECT_TRUE(RenameOpenFileIn(file, folder, "a.txt"));
  CloseHandle(file);
  EXPECT_EQ(FileText(dir + "\\a.txt"), "new");
  EXPECT_FALSE(Present(dir + "\\~IVI_a.txt"));

  // Names compare as the file system does: a new file never takes an existing one's place.
  EXPECT_EQ(CreateFileIn(folder, "A.TXT", GENERIC_WRITE, 0, CREATE_NEW), INVALID_HANDLE_VALUE);
  PutFile(dir + "\\user.txt", "user's");
  file = CreateFileIn(folder, "~IVI_user.txt", GENERIC_WRITE | DELETE, 0, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  Put(file, "ours");
  EXPECT_FALSE(RenameOpenFileIn(file, folder, "USER.txt"));
  CloseHandle(file);
  EXPECT_EQ(FileText(dir + "\\user.txt"), "user's");
  EXPECT_EQ(FileText(dir + "\\~IVI_user.txt"), "ours");

  // CREATE_ALWAYS writes over a leftover.
  file = CreateFileIn(folder, "~IVI_user.txt", GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_EQ(FileText(dir + "\\~IVI_user.txt"), "");

  folders.Close();
  EXPECT_TRUE(DeleteFileA((dir + "\\a.txt").c_str()));
  EXPECT_TRUE(DeleteFileA((dir + "\\user.txt").c_str()));
  EXPECT_TRUE(DeleteFileA((dir + "\\~IVI_user.txt").c_str()));
  EXPECT_TRUE(RemoveDirectoryA(dir.c_str())) << "a closed folder can be removed";
}

TEST(OpenFolder, NamesThePathFunctionsRewriteAreLeftToThem) {
  const std::string dir = FreshFolder("open-folder-names");
  TOpenFolder folders;
  HANDLE folder = folders.Open(dir);
  ASSERT_NE(folder, nullptr);
  for (const char* name : {"name.", "name ", "nul", "com1.txt", "a:b", "sub\\x", ".."}) {
    EXPECT_EQ(CreateFileIn(folder, name, GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE) << name;
  }
  HANDLE file = CreateFileIn(folder, "plain", GENERIC_WRITE | DELETE, 0, CREATE_NEW);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(RenameOpenFileIn(file, folder, "trailing."));
  EXPECT_EQ(CreateFileIn(folder, "other", GENERIC_WRITE, 0, OPEN_ALWAYS), INVALID_HANDLE_VALUE)
      << "only the two creating dispositions";
  CloseHandle(file);
  WIN32_FIND_DATAA item;
  HANDLE find = FindFirstFileA((dir + "\\*").c_str(), &item);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  int files = 0;
  do {
    if (!(item.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      ++files;
      EXPECT_STREQ(item.cFileName, "plain");
    }
  } while (FindNextFileA(find, &item));
  FindClose(find);
  EXPECT_EQ(files, 1);
}

TEST(OpenFolder, MissingFoldersAndBareDrivesAreNotOpened) {
  const std::string dir = FreshFolder("open-folder-missing");
  TOpenFolder folders;
  EXPECT_EQ(folders.Open(dir + "\\missing"), nullptr);
  EXPECT_EQ(folders.Open("C:"), nullptr);
  EXPECT_EQ(folders.Open("C:\\"), nullptr);
  EXPECT_NE(folders.Open(dir), nullptr) << "another folder is tried afresh";
  EXPECT_EQ(CreateFileIn(nullptr, "x", GENERIC_WRITE, 0, CREATE_NEW), INVALID_HANDLE_VALUE);
  EXPECT_TRUE(FolderExists(dir));
}

}  // namespace
