// The package reader against packages built field by field: header and checksum, section
// directory and global file indexes, sizes on a made-up drive, stored names, extraction
// with its progress sequence, and every kind of damage (clear TSetupError naming the
// package, no half-written file, nothing outside the folder).
#include <gtest/gtest.h>

#include <climits>

#include "setup/package/Package.h"
#include "setup/package/PackageExtract.h"
#include "tests/native/PackageTestImage.h"

namespace {

using namespace pkgtest;

// Each test gets its own scratch directory. progress_ is passed to the extractor, and every
// notification it receives is recorded in calls_.
class PackageReader : public ::testing::Test {
 protected:
  // Records every progress notification with the progress record at that moment.
  void SetUp() override {
    // A copy of Record is taken at each call, so later updates to the live record don't change the
    // recorded sequence.
    progress_.Notify = [this] { calls_.push_back(progress_.Record); };
  }

  // Writes the image into the scratch directory and returns its path. Reusing a name overwrites
  // the earlier package.
  std::string Write(const Bytes& image, const std::string& name = "test.pak") {
    const std::string path = dir_ / name;
    WriteFile(path, image);
    return path;
  }
  // mkdir's result is ignored, so calling this again for the same name in a loop just reuses the
  // existing folder.
  std::string Folder(const std::string& name = "out") {
    const std::string f = dir_ / name;
    mkdir(f.c_str(), 0700);
    return f;
  }

  ScratchDir dir_;
  TCopyProgress progress_;
  std::vector<TDeCompress> calls_;
};

// Three sections: two files, none, one empty file; then one 65536-byte file.
std::vector<SectionSpec> Sample() {
  // Section 0 holds 1000 + 40000 = 41000 bytes. Files are numbered across sections: app.exe 0,
  // readme.txt 1, empty.dat 2, big.bin 3. At 65536 bytes, big.bin fills exactly two full blocks.
  return {
      {0, 1, 1, {{"app.exe", Pattern(1000)}, {"readme.txt", Pattern(40000, 2)}}},
      {16, 0, 0, {}},
      {8, 0, 1, {{"empty.dat", {}}}},
      {32, 1, 0, {{"big.bin", Pattern(65536, 3)}}},
  };
}

// The header is 55 bytes; the check here is that its fields are decoded and that the stored and
// computed checksums agree on an intact package.
TEST_F(PackageReader, HeadOfAnIntactPackage) {
  const std::string pkg = Write(BuildPackage(Sample()));
  TPackageHead head;
  ReadPackageHead(pkg, head);
  EXPECT_FALSE(head.ReadFailed);
  EXPECT_EQ(head.Identifier, "PAK");
  EXPECT_EQ(head.Version[0], 2);
  EXPECT_EQ(head.ShortText, "CZE");
  EXPECT_EQ(head.LongText, "Demo 1.0");  // cut at its first zero byte
  EXPECT_EQ(head.StoredSum, head.ComputedSum);
  EXPECT_EQ(head.SectionCount, 4);
}

// Both a missing file and a 55-byte file set ReadFailed and leave the caller's other fields
// untouched. Adding one more byte lets the head be read.
TEST_F(PackageReader, HeadOfMissingOrShortPackageIsNotRead) {
  TPackageHead head;
  head.Identifier = "kept";
  head.SectionCount = 77;
  ReadPackageHead(dir_ / "missing.pak", head);
  EXPECT_TRUE(head.ReadFailed);
  Bytes exactly55 = Head(1);
  ASSERT_EQ(exactly55.size(), 55u);
  ReadPackageHead(Write(exactly55), head);
  EXPECT_TRUE(head.ReadFailed);
  EXPECT_EQ(head.Identifier, "kept");  // nothing else is set
  EXPECT_EQ(head.SectionCount, 77);
  exactly55.push_back(0);
  ReadPackageHead(Write(exactly55), head);
  EXPECT_FALSE(head.ReadFailed);
  EXPECT_EQ(head.SectionCount, 1);
}

// Flipping one bit anywhere in the first 55 bytes breaks the match. A flip outside the checksum
// changes the computed sum; a flip inside it changes the stored sum.
TEST_F(PackageReader, ChecksumCoversEveryHeaderByteButItself) {
  const Bytes good = BuildPackage(Sample());
  for (size_t i = 0; i < 55; ++i) {
    Bytes bad = good;
    bad[i] ^= 0x01;  // flip one bit
    TPackageHead head;
    ReadPackageHead(Write(bad), head);
    ASSERT_FALSE(head.ReadFailed);
    EXPECT_NE(head.StoredSum, head.ComputedSum) << "byte " << i;
  }
  Bytes fixed = good;
  fixed[30] = 0x99;
  FixChecksum(fixed);
  TPackageHead head;
  ReadPackageHead(Write(fixed), head);
  EXPECT_EQ(head.StoredSum, head.ComputedSum);
}

// Index 4 is one past the last of the four sections, so SectionFileCount throws instead of reading
// beyond the directory.
TEST_F(PackageReader, SectionEntriesAndSizes) {
  const std::string pkg = Write(BuildPackage(Sample()));
  TPackageSection item = ReadSectionEntry(pkg, 0);
  EXPECT_EQ(item.FilesCount, 2);
  EXPECT_EQ(item.Type, 0);
  EXPECT_TRUE(item.InstMust);
  EXPECT_TRUE(item.InstInit);
  EXPECT_EQ(item.Size, 41000);
  item = ReadSectionEntry(pkg, 1);
  EXPECT_EQ(item.FilesCount, 0);
  EXPECT_EQ(item.Type, 16);
  EXPECT_EQ(item.Size, 0);
  EXPECT_EQ(SectionFileCount(pkg, 3), 1);
  EXPECT_EQ(SectionSize(pkg, 3), 65536);
  EXPECT_THROW(SectionFileCount(pkg, 4), TSetupError);
}

TEST_F(PackageReader, GlobalFileIndexSkipsEmptySections) {
  const std::string pkg = Write(BuildPackage(Sample()));
  // The first file of section 2 has index c0 + c1 = 2 + 0.
  EXPECT_EQ(PackedFileName(pkg, "", 2), "empty.dat");
  EXPECT_EQ(PackedFileName(pkg, "", 3), "big.bin");
  EXPECT_EQ(PackedFileSize(pkg, 3), 65536);
  // File data always lies after the 55-byte header.
  EXPECT_GT(FileDataOffset(pkg, 0), 55);
  EXPECT_THROW(PackedFileSize(pkg, 4), TSetupError);
  EXPECT_THROW(FileDataOffset(pkg, -1), TSetupError);
}

// An empty folder gives the bare stored name. Otherwise the folder and the name are joined with
// kPathSeparator.
TEST_F(PackageReader, PackedFileNameJoinsTheFolder) {
  const std::string pkg = Write(BuildPackage(Sample()));
  EXPECT_EQ(PackedFileName(pkg, "", 1), "readme.txt");
  EXPECT_EQ(PackedFileName(pkg, "C:" + std::string(1, kPathSeparator) + "App", 1),
            "C:" + std::string(1, kPathSeparator) + "App" + kPathSeparator + "readme.txt");
}

// Accepts only roots of the form "X:\" and reports 8 sectors of 512 bytes, which is a 4096-byte
// cluster.
bool Drive512x8(const std::string& root, uint32_t& spc, uint32_t& bps) {
  if (root.size() != 3 || root[1] != ':' || root[2] != '\\') return false;
  if (!((root[0] >= 'A' && root[0] <= 'Z') || (root[0] >= 'a' && root[0] <= 'z'))) return false;
  spc = 8;
  bps = 512;
  return true;
}
bool DriveZeroBytesPerSector(const std::string&, uint32_t& spc, uint32_t& bps) {
  spc = 8;
  bps = 0;
  return true;
}
bool DriveZeroSectorsPerCluster(const std::string&, uint32_t& spc, uint32_t& bps) {
  spc = 0;
  bps = 512;
  return true;
}
// 0x80000000 × 0x10000 bytes is a cluster of 2^47 bytes, far beyond what int32_t can hold.
bool DriveHugeClusters(const std::string&, uint32_t& spc, uint32_t& bps) {
  spc = 0x80000000u;
  bps = 0x10000u;
  return true;
}

// 4097 bytes need two 4096-byte clusters, which is 8192. INT32_MAX would round up to 2^31, past
// the int32_t range, and comes back as INT32_MAX. A UNC path, an empty path or a null query leaves
// the size unrounded.
TEST_F(PackageReader, SizeOnDiskRoundsToClusters) {
  const struct {
    int32_t size, expected;
  } cases[] = {{0, 0}, {1, 4096}, {4096, 4096}, {4097, 8192}, {INT32_MAX, INT32_MAX}};
  for (const auto& c : cases)
    EXPECT_EQ(SizeOnDisk(c.size, "C:\\Program Files", Drive512x8), c.expected) << c.size;
  EXPECT_EQ(SizeOnDisk(1, "\\\\server\\share", Drive512x8), 1);  // not a drive letter: the query fails
  EXPECT_EQ(SizeOnDisk(1, "", Drive512x8), 1);
  EXPECT_EQ(SizeOnDisk(4097, "C:\\", nullptr), 4097);
}

// Zero geometry leaves the size as it is. A huge cluster limits any nonzero size to INT32_MAX,
// while 0 stays 0.
TEST_F(PackageReader, SizeOnDiskFallsBackOnNonsenseGeometry) {
  EXPECT_EQ(SizeOnDisk(4097, "C:\\", DriveZeroBytesPerSector), 4097);
  EXPECT_EQ(SizeOnDisk(4097, "C:\\", DriveZeroSectorsPerCluster), 4097);
  EXPECT_EQ(SizeOnDisk(1, "C:\\", DriveHugeClusters), INT32_MAX);
  EXPECT_EQ(SizeOnDisk(0, "C:\\", DriveHugeClusters), 0);
}

// For section 0, 1000 bytes round to 4096 and 40000 to 40960 (10 clusters). The single empty file
// of section 2 takes no space. On a UNC root the raw 41000 is returned.
TEST_F(PackageReader, SectionDiskSizeRoundsEachFile) {
  const std::string pkg = Write(BuildPackage(Sample()));
  EXPECT_EQ(SectionDiskSize(pkg, 0, "C:\\App", Drive512x8), 4096 + 40960);
  EXPECT_EQ(SectionDiskSize(pkg, 2, "C:\\App", Drive512x8), 0);
  EXPECT_EQ(SectionDiskSize(pkg, 0, "\\\\server\\App", Drive512x8), 41000);
}

// Only the recorded size is set here, with no data behind it. Three INT32_MAX sizes would exceed
// int32_t, and the sum is expected to stop at INT32_MAX.
TEST_F(PackageReader, SectionSizeSumDoesNotOverflow) {
  std::vector<SectionSpec> s = {{0, 0, 0, {}}};
  for (int i = 0; i < 3; ++i) {
    FileSpec f{"f" + std::to_string(i), {}};
    f.size = INT32_MAX;
    s[0].files.push_back(f);
  }
  EXPECT_EQ(SectionSize(Write(BuildPackage(s)), 0), INT32_MAX);
}

// Extracting big.bin produces 5 notifications: the empty name with the new size, the target path,
// one per full block, and one for the empty final block that ends every file.
TEST_F(PackageReader, ExtractsFilesWithTheProgressSequence) {
  const std::vector<SectionSpec> layout = Sample();
  const std::string pkg = Write(BuildPackage(layout));
  const std::string out = Folder();
  const std::string target = ExtractPackedFile(pkg, out, 3, &progress_);
  EXPECT_EQ(target, out + kPathSeparator + "big.bin");
  Bytes written;
  ASSERT_TRUE(ReadFile(target, written));
  EXPECT_EQ(written, layout[3].files[0].data);

  // Empty name with the new size, the target path, then 32768, 32768 and 0 bytes.
  const std::vector<TDeCompress>& calls = calls_;
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].FileName, "");
  EXPECT_EQ(calls[0].FileSize, 65536);
  EXPECT_EQ(calls[0].FileDone, 0);
  EXPECT_EQ(calls[1].FileName, target);
  EXPECT_EQ(calls[2].FileDone, 32768);
  EXPECT_EQ(calls[3].FileDone, 65536);
  EXPECT_EQ(calls[4].FileDone, 65536);
  EXPECT_EQ(calls[4].TotalDone, 65536);

  // progress_ is reused from here on, so its totals keep adding up across the next two files.
  calls_.clear();
  const std::string empty = ExtractPackedFile(pkg, out, 2, &progress_);
  ASSERT_TRUE(ReadFile(empty, written));
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(calls_.size(), 3u);                 // an empty file: three messages
  EXPECT_EQ(progress_.Record.TotalDone, 65536);  // never reset between files

  // The empty file added nothing, so after readme.txt the total is 65536 + 40000.
  ExtractPackedFile(pkg, out, 1, &progress_);
  ASSERT_TRUE(ReadFile(out + kPathSeparator + "readme.txt", written));
  EXPECT_EQ(written, layout[0].files[1].data);
  EXPECT_EQ(progress_.Record.TotalDone, 65536 + 40000);
}

// The package opened once for a whole copy extracts what the one-call reader extracts,
// with the same progress, whether the file's name was asked first (then it is not read
// again), another file's name was, or none.
TEST_F(PackageReader, OpenPackageExtractsLikeTheOneCallReader) {
  // readme.txt needs 4 messages, one for each of its two blocks (32768 + 7232). app.exe and
  // empty.dat fit in a single final block and need 3.
  const std::vector<SectionSpec> layout = Sample();
  const std::string pkg = Write(BuildPackage(layout));
  const struct {
    const char* name;
    const Bytes& data;
    size_t messages;  // the empty name, the path, one per block
  } files[] = {{"app.exe", layout[0].files[0].data, 3},
               {"readme.txt", layout[0].files[1].data, 4},
               {"empty.dat", layout[2].files[0].data, 3},
               {"big.bin", layout[3].files[0].data, 5}};
  const struct {
    int32_t named;  // the file whose name is asked first, -1 for none
    int32_t file;
  } steps[] = {{3, 3}, {-1, 0}, {1, 1}, {-1, 1}, {0, 3}, {2, 2}, {3, 1}};
  const std::string out = Folder();
  // One open package serves every step. A name read earlier, or a previous extraction, must not
  // disturb where the next Extract reads from.
  TPackageSource source(pkg);
  TStdioSink sink;
  for (const auto& step : steps) {
    SCOPED_TRACE(std::to_string(step.named) + " then " + std::to_string(step.file));
    if (step.named >= 0) {
      EXPECT_EQ(source.StoredName(step.named), files[step.named].name);
    }
    calls_.clear();
    TExtractTarget into{out, &sink, &progress_};
    const std::string path = source.Extract(step.file, into);
    EXPECT_EQ(path, out + kPathSeparator + files[step.file].name);
    Bytes written;
    ASSERT_TRUE(ReadFile(path, written));
    EXPECT_EQ(written, files[step.file].data);
    EXPECT_EQ(calls_.size(), files[step.file].messages);
    // Removing each output keeps the folder empty, so a later step that writes the same file again
    // starts from nothing.
    remove(path.c_str());
  }
}

// The existing file is 50000 bytes. Afterwards it must hold exactly the 1000 extracted bytes, with
// nothing left over from the old content.
TEST_F(PackageReader, ExtractTruncatesAnExistingFile) {
  const std::string pkg = Write(BuildPackage(Sample()));
  const std::string out = Folder();
  WriteFile(out + "/app.exe", Pattern(50000, 9));
  ExtractPackedFile(pkg, out, 0);
  Bytes written;
  ReadFile(out + "/app.exe", written);
  EXPECT_EQ(written, Pattern(1000));
}

// A record offset of 55 or less would point into the header. Extraction then returns "",
// PackedFileName gives "", nothing is written, and only the first progress message is sent.
TEST_F(PackageReader, RecordOffsetOf55OrLessWritesNothing) {
  for (int64_t offset : {0, 55, -5}) {
    std::vector<SectionSpec> s = {{0, 0, 0, {{"x.txt", Pattern(10)}}}};
    s[0].files[0].offset = offset;
    const std::string pkg = Write(BuildPackage(s));
    // Adding 10 gives each offset its own folder ("o10", "o65", "o5"), with no minus sign in the
    // name.
    const std::string out = Folder("o" + std::to_string(offset + 10));
    calls_.clear();
    EXPECT_EQ(ExtractPackedFile(pkg, out, 0, &progress_), "");
    EXPECT_EQ(PackedFileName(pkg, out, 0), "");
    EXPECT_TRUE(ListFolder(out).empty());
    EXPECT_EQ(calls_.size(), 1u);
  }
}

struct Damage {
  const char* what;
  Bytes image;
  const char* message;  // part of the error text
};

// One file "data.bin" of 100 bytes in section 0, damaged in each way the reader must catch.
std::vector<Damage> Damages() {
  const Bytes data = Pattern(100);
  auto with = [&](const std::string& name, const Bytes& blocks) {
    FileSpec f{name, data, blocks};
    return BuildPackage({{0, 0, 0, {f}}});
  };
  const Bytes good = with("data.bin", {});
  // The file's record comes last in the image: a name-length byte, 8 name bytes, the 2-byte block
  // length M, and a 101-byte stored block (kind byte plus 100 bytes). Subtracting these from the
  // image size gives the record's start.
  const size_t record = good.size() - 1 - 8 - 2 - 101;  // name length, name, M, block
  std::vector<Damage> d;
  Bytes tooLong = {0x91, 0x80};  // M = 32913
  tooLong.resize(2 + 32913, 0);
  d.push_back({"block longer than 32784", with("data.bin", tooLong), "longer than 32784"});
  // M = 32770 covers a stored kind byte and 32769 data bytes, one more than a block may decode to.
  // M is written low byte first.
  Bytes over(2 + 32770, 'x');  // stored block that decodes to 32769 bytes
  over[0] = uint8_t(32770 & 255);
  over[1] = uint8_t(32770 >> 8);
  over[2] = 0x80;
  d.push_back({"block decoding past 32768", with("data.bin", over), "cannot be decompressed"});
  // M = 5. After the compressed kind byte, control 0x8000 marks a copy item, and the bytes 0x01
  // 0x00 mean distance 16 and length 3. That copy would reach back before any output exists.
  d.push_back({"copy before the block start", with("data.bin", {5, 0, 0x00, 0x80, 0x00, 0x01, 0x00}),
               "cannot be decompressed"});
  // M = 4 ends after one item byte. A 0x00 first byte starts a run item, which needs more bytes
  // than M leaves.
  d.push_back({"item past M", with("data.bin", {4, 0, 0x00, 0x80, 0x00, 0x00}), "cannot be decompressed"});
  d.push_back({"cut inside the block", Bytes(good.begin(), good.end() - 40), "ends inside a block"});
  // Keeping record + 10 bytes ends after the first byte of M; keeping record + 4 ends inside the
  // 8-byte name.
  d.push_back({"cut inside the block length", Bytes(good.begin(), good.begin() + record + 10),
               "ends inside a block length"});
  d.push_back({"cut inside the name", Bytes(good.begin(), good.begin() + record + 4), "ends inside a stored file name"});
  Bytes pastEnd = good;
  // These writes place the first record's offset field at byte 60 and its size field at byte 64.
  SetI32(pastEnd, 55 + 5, int64_t(good.size()) + 100);
  d.push_back({"record offset past the end", pastEnd, "past the end"});
  Bytes noTable(good.begin(), good.begin() + 55 + 5 + 3);
  d.push_back({"cut inside the file table", noTable, "ends inside the file table"});
  Bytes negative = good;
  SetI32(negative, 55 + 5 + 4, -1);
  d.push_back({"negative size", negative, "negative size"});
  // A first full block followed by nothing: the file needs a final block.
  Bytes full = StoredBlocks(Pattern(32768));
  full.resize(2 + 32769);
  d.push_back({"missing final block", with("data.bin", full), "ends inside a block length"});
  for (const char* name : {"", "..", ".", "a\\b", "../evil", "sub/evil", "C:evil", "tab\tname", "del\x7f"}) {
    d.push_back({"bad stored name", with(name, {}), "not a plain file name"});
  }
  return d;
}

// Every case must throw TSetupError with both the package path and the expected phrase in its
// text. Neither the target folder nor the scratch directory may be left with any extra file.
TEST_F(PackageReader, DamageThrowsNamingThePackageAndLeavesNoFile) {
  for (const Damage& d : Damages()) {
    SCOPED_TRACE(d.what);
    const std::string pkg = Write(d.image, "damaged.pak");
    const std::string out = Folder("damage");
    try {
      ExtractPackedFile(pkg, out, 0);
      ADD_FAILURE() << "no error";
    } catch (const TSetupError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(pkg), std::string::npos) << message;
      EXPECT_NE(message.find(d.message), std::string::npos) << message;
    }
    EXPECT_TRUE(ListFolder(out).empty()) << "a file was left behind";
    EXPECT_EQ(ListFolder(dir_.Path()), (std::vector<std::string>{"damage", "damaged.pak"}));
  }
}

// Cutting starts at 56 bytes, the least a head needs. At each length, each file must either come
// out whole and correct, or cause an error that leaves no file behind. The folder is emptied
// before the next cut.
TEST_F(PackageReader, EveryTruncationIsAnErrorOrACompleteFile) {
  const std::vector<SectionSpec> layout = {{0, 0, 0, {{"one.bin", Pattern(300)}, {"two.bin", Pattern(20, 7)}}}};
  const Bytes image = BuildPackage(layout);
  for (size_t n = 56; n < image.size(); ++n) {
    const std::string pkg = Write(Bytes(image.begin(), image.begin() + n), "cut.pak");
    const std::string out = Folder("cut");
    for (int32_t f = 0; f < 2; ++f) {
      try {
        const std::string target = ExtractPackedFile(pkg, out, f);
        Bytes written;
        ASSERT_TRUE(ReadFile(target, written));
        EXPECT_EQ(written, layout[0].files[size_t(f)].data) << "cut at " << n;
      } catch (const TSetupError&) {
        EXPECT_FALSE(Exists(out + "/" + layout[0].files[size_t(f)].name)) << "cut at " << n;
      }
    }
    for (const std::string& name : ListFolder(out)) std::remove((out + "/" + name).c_str());
  }
}

// PackageFileLength throws for a missing package and otherwise returns the byte count, here 77.
TEST_F(PackageReader, MissingPackageIsAnError) {
  EXPECT_THROW(PackageFileLength(dir_ / "none.pak"), TSetupError);
  EXPECT_THROW(ExtractPackedFile(dir_ / "none.pak", Folder(), 0), TSetupError);
  EXPECT_EQ(PackageFileLength(Write(Bytes(77, 0))), 77);
}

TEST_F(PackageReader, UncreatableTargetIsAnError) {
  const std::string pkg = Write(BuildPackage(Sample()));
  EXPECT_THROW(ExtractPackedFile(pkg, dir_ / "no-such-folder", 0), TSetupError);
}

// A stored name must be 1 to 255 bytes long. It may not be "." or "..", and it may not contain a
// slash, a backslash, a colon or a control character. Dots elsewhere and bytes above 0x7F are
// allowed.
TEST(StoredName, PlainNamesOnly) {
  for (const char* ok : {"a", "setup.exe", "Čtěte mě.txt", "...x", "a..b", "x.", "name with spaces"})
    EXPECT_TRUE(IsPlainStoredName(ok)) << ok;
  for (const char* bad : {"", ".", "..", "a\\b", "a/b", "c:", "\\", "/x", "a\rb", "\x1f"})
    EXPECT_FALSE(IsPlainStoredName(bad)) << bad;
  EXPECT_TRUE(IsPlainStoredName(std::string(255, 'n')));
  EXPECT_FALSE(IsPlainStoredName(std::string(256, 'n')));
}

}  // namespace
