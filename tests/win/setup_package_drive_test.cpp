// The package reader on Windows: SizeOnDisk against the real drive query (including a
// network path, which cannot be measured), extraction with backslash paths and a
// Windows-1250 file name through the ANSI C runtime, and every progress report reaching
// the main window's view synchronously through the run's installation callbacks.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "setup/app/RunState_win.h"
#include "setup/package/Package.h"
#include "setup/package/PackageDrive_win.h"

namespace {

using Bytes = std::vector<uint8_t>;

void PutU16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void PutI32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A package of one section and one file stored in plain blocks, built field by field.
Bytes OneFilePackage(const std::string& name, const Bytes& data) {
  Bytes p = {'P', 'A', 'K', 2, 0, 0};
  p.resize(54, 0);
  p.push_back(1);                    // one section
  PutU16(p, 1);                      // one file
  p.push_back(0);                    // type
  p.push_back(1);                    // InstMust
  p.push_back(1);                    // InstInit
  const uint32_t record = uint32_t(p.size() + 8);
  PutI32(p, record);                 // file table: record offset
  PutI32(p, uint32_t(data.size()));  // and size
  p.push_back(uint8_t(name.size()));
  p.insert(p.end(), name.begin(), name.end());
  size_t at = 0;
  for (;;) {
    const size_t n = std::min<size_t>(32768, data.size() - at);
    PutU16(p, uint32_t(n + 1));
    p.push_back(0x80);
    p.insert(p.end(), data.begin() + at, data.begin() + at + n);
    at += n;
    if (n < 32768) break;
  }
  uint8_t sum = 0;
  for (int i = 0; i < 55; ++i)
    if (i != 19) sum = uint8_t(sum + p[i]);
  p[19] = sum;
  return p;
}

std::string CurrentFolder() {
  char buffer[MAX_PATH];
  const DWORD n = GetCurrentDirectoryA(MAX_PATH, buffer);
  return std::string(buffer, n);
}

void WriteBytes(const std::string& path, const Bytes& b) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

TEST(PackageDrive, QueryOfTheCurrentDrive) {
  const std::string here = CurrentFolder();
  uint32_t spc = 0, bps = 0;
  ASSERT_TRUE(QueryDriveGeometry(here.substr(0, 1) + ":\\", spc, bps));
  EXPECT_GT(spc, 0u);
  EXPECT_GT(bps, 0u);
  EXPECT_FALSE(QueryDriveGeometry("\\:\\", spc, bps));
}

TEST(PackageDrive, SizeOnDiskOnTheRealDrive) {
  const std::string here = CurrentFolder();
  DWORD spc = 0, bps = 0, freeClusters = 0, total = 0;
  ASSERT_TRUE(GetDiskFreeSpaceA((here.substr(0, 1) + ":\\").c_str(), &spc, &bps, &freeClusters, &total));
  const int32_t cluster = int32_t(spc * bps);
  const struct {
    int32_t size, expected;
  } cases[] = {{0, 0}, {1, cluster}, {cluster, cluster}, {cluster + 1, 2 * cluster}, {INT32_MAX, INT32_MAX}};
  for (const auto& c : cases) EXPECT_EQ(SizeOnDisk(c.size, here, QueryDriveGeometry), c.expected) << c.size;
  // A network path starts with "\\": its "drive" "\:\" cannot be queried.
  EXPECT_EQ(SizeOnDisk(4097, "\\\\server\\share\\App", QueryDriveGeometry), 4097);
  // A drive letter that does not exist.
  const DWORD drives = GetLogicalDrives();
  for (char letter = 'Y'; letter > 'D'; --letter) {
    if (!(drives & (1u << (letter - 'A')))) {
      EXPECT_EQ(SizeOnDisk(4097, std::string(1, letter) + ":\\App", QueryDriveGeometry), 4097) << letter;
      break;
    }
  }
}

// A main window that counts the progress reports.
class CountingView : public TInstallView {
 public:
  void CopyProgressed(const TDeCompress&) override { ++reports; }
  int AskConflict(const TVersionConflict&) override { return 0; }
  int reports = 0;
};

TEST(PackageDrive, ExtractsWithBackslashesAndSendsProgress) {
  const std::string here = CurrentFolder();
  const std::string pkg = here + "\\drive.pak";
  const std::string name = "Čtěte mě.txt";  // Windows-1250 bytes
  Bytes data(70000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 31 + 7);
  WriteBytes(pkg, OneFilePackage(name, data));
  const std::string folder = here + "\\out";
  CreateDirectoryA(folder.c_str(), nullptr);

  CountingView view;
  TCopyProgress copy;
  TCopyProgress* copyProgress = InstallCallbacks(copy, view).Progress;
  const int& progress = view.reports;

  EXPECT_EQ(PackedFileName(pkg, folder, 0), folder + "\\" + name);
  const std::string target = ExtractPackedFile(pkg, folder, 0, copyProgress);
  EXPECT_EQ(target, folder + "\\" + name);
  EXPECT_EQ(progress, 2 + 3);  // empty name, target, then blocks of 32768, 32768, 4464
  EXPECT_NE(GetFileAttributesA(target.c_str()), INVALID_FILE_ATTRIBUTES);
  std::FILE* f = std::fopen(target.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  Bytes back(data.size() + 1);
  EXPECT_EQ(std::fread(back.data(), 1, back.size(), f), data.size());
  std::fclose(f);
  back.resize(data.size());
  EXPECT_TRUE(back == data);
}

}  // namespace
