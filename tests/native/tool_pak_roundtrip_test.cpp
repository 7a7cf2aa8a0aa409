// parvane pak: the compressor block by block against setup's decoder, and whole packages
// created from manifests, extracted with setup's reader and compared byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "setup/package/Lzrw1kh.h"
#include "setup/package/Package.h"
#include "tests/native/PackageTestImage.h"
#include "tools/parvane/LzrwCompress.h"
#include "tools/parvane/Manifest.h"
#include "tools/parvane/PakExtract.h"
#include "tools/parvane/PakWriter.h"

namespace {

using namespace parvane;

using namespace pkgtest;

// Builds exactly n bytes of words, some of them multi-byte UTF-8, using a linear congruential
// generator seeded with seed. The same seed always gives the same bytes, and about one separator
// in 11 is a newline.
Bytes Text(size_t n, uint32_t seed = 5) {
  static const char* words[] = {"instalace", "the", "program", "soubor", "Windows", "setup",
                                "and", "folder", "složka", "of", "licence", "to", "is",
                                "a", "registry", "kopírování", "package", "in", "uživatel"};
  Bytes out;
  uint32_t x = seed;
  while (out.size() < n) {
    x = x * 1103515245u + 12345u;
    const char* w = words[(x >> 16) % (sizeof words / sizeof *words)];
    out.insert(out.end(), w, w + std::strlen(w));
    out.push_back((x >> 8) % 11 == 0 ? '\n' : ' ');
  }
  out.resize(n);
  return out;
}

// Repeats 5000 zero bytes, a short record and 300 bytes of 0xFF, then cuts the result to n bytes.
// A block of this data is mostly runs and repeated copies.
Bytes Repetitive(size_t n) {
  Bytes out;
  while (out.size() < n) {
    out.insert(out.end(), 5000, 0);
    const char* rec = "RECORD 0001;RECORD 0002;";
    out.insert(out.end(), rec, rec + std::strlen(rec));
    out.insert(out.end(), 300, 0xFF);
  }
  out.resize(n);
  return out;
}

// Compresses one block into a buffer of the compressor's largest output size, then decodes it with
// setup's decoder into a buffer of kBlockBufferSize. The packed size may exceed the input by at
// most one byte. When decoding fails the result is empty, so the caller's comparison fails as
// well.
Bytes RoundTripBlock(LzrwCompressor& c, const Bytes& in, size_t* packedSize = nullptr) {
  Bytes packed(LzrwCompressor::kMaxOutput);
  const size_t m = c.CompressBlock(in.data(), in.size(), packed.data());
  EXPECT_LE(m, in.size() + 1);
  EXPECT_LE(m, size_t(kBlockBufferSize));
  if (packedSize) *packedSize = m;
  packed.resize(m);
  Bytes out(kBlockBufferSize);
  const LZRW1KH::DecodeResult r = LZRW1KH::DecodeBlock(packed.data(), m, out.data(), out.size());
  EXPECT_EQ(r.status, LZRW1KH::DecodeStatus::kOk);
  out.resize(r.status == LZRW1KH::DecodeStatus::kOk ? r.length : 0);
  return out;
}

TEST(LzrwCompressor, BlocksDecodeToTheirInput) {
  LzrwCompressor c;
  const struct {
    const char* what;
    Bytes data;
  } cases[] = {
      {"empty", {}},
      {"one byte", {42}},
      {"text", Text(32768)},
      {"binary", Pattern(32768)},
      {"zeros", Bytes(32768, 0)},
      {"runs and copies", Repetitive(32768)},
      {"short text", Text(100)},
      {"run of 4112", Bytes(4112, 'a')},
      {"run of 17 then text", [] { Bytes b(17, 'r'); Bytes t = Text(500); b.insert(b.end(), t.begin(), t.end()); return b; }()},
  };
  for (const auto& k : cases) EXPECT_EQ(RoundTripBlock(c, k.data), k.data) << k.what;
}

TEST(LzrwCompressor, StoresWhatDoesNotCompressAndPacksText) {
  LzrwCompressor c;
  size_t m = 0;
  RoundTripBlock(c, Pattern(32768), &m);
  // Pattern data does not shrink, so the block is stored as 32768 bytes plus one.
  EXPECT_EQ(m, 32769u);  // stored
  RoundTripBlock(c, Text(32768), &m);
  // Word text must pack to under 60% of 32768, that is below 19660 bytes. A single repeated byte
  // must pack to under 100 bytes.
  EXPECT_LT(m, 32768u * 6 / 10);
  RoundTripBlock(c, Bytes(32768, 7), &m);
  EXPECT_LT(m, 100u);
}

TEST(LzrwCompressor, RandomSizesAndMixtures) {
  LzrwCompressor c;
  uint32_t x = 99;
  for (int i = 0; i < 200; ++i) {
    x = x * 1103515245u + 12345u;
    // Sizes range from 0 to 32768. Runs of 40 to 63 equal bytes are written every 1000 to 1699
    // bytes, so runs and text mix within one block.
    const size_t n = (x >> 8) % 32769;
    Bytes data = Text(n, x);
    for (size_t k = 0; k + 64 < n; k += 1000 + (x % 700)) std::memset(&data[k], int(x & 0xFF), 40 + (x % 24));
    ASSERT_EQ(RoundTripBlock(c, data), data) << "case " << i << " size " << n;
  }
}

// Each test works in its own scratch folder. Put writes an input file there and returns its bare
// name. Create writes the manifest into the same folder, loads it and writes the package there.
// The member function Manifest hides the type name, so the type is written as ::Manifest.
class PakRoundTrip : public ::testing::Test {
 protected:
  std::string Put(const std::string& name, const Bytes& data) {
    WriteFile(dir_ / name, data);
    return name;
  }
  std::string Manifest(const std::string& text) {
    WriteFile(dir_ / "manifest.txt", Bytes(text.begin(), text.end()));
    return dir_ / "manifest.txt";
  }
  ToolStatus Create(const std::string& manifestText, const std::string& out = "out.pak") {
    ::Manifest m;
    ToolStatus s = LoadManifest(Manifest(manifestText), m);
    if (!s.ok) return s;
    return WritePackage(m, dir_ / out, nullptr);
  }
  ScratchDir dir_;
};

// Files of 0, 1, 32767, 32768, 32769 and 65536 bytes, plus several megabytes of each kind of data,
// go through create and extract. Two sections are opened just before the fifth file: section 1
// gets no files and section 2 gets the last five. Extraction must therefore put the first four
// under x/0 and the rest under x/2, and leave x/1 empty.
TEST_F(PakRoundTrip, EveryBlockBoundaryAndKindOfData) {
  const struct {
    const char* name;
    Bytes data;
  } files[] = {
      {"size0.bin", {}},
      {"size1.bin", {0x5A}},
      {"size32767.txt", Text(32767)},
      {"size32768.txt", Text(32768, 7)},
      {"size32769.bin", Pattern(32769)},
      {"size65536.bin", Repetitive(65536)},
      {"text.txt", Text(3 << 20, 11)},
      {"binary.bin", Pattern(2 << 20, 12)},
      {"repetitive.dat", Repetitive(3 << 20)},
  };
  std::string manifest = "version 2.0.0\nshort CZ\nlong \"Demo 1.0\"\nsection type=0 must=1 init=1\n";
  int k = 0;
  for (const auto& f : files) {
    Put(f.name, f.data);
    if (k++ == 4) manifest += "section type=16\nsection type=8 init=1\n";
    manifest += std::string("file ") + f.name + "\n";
  }
  ASSERT_TRUE(Create(manifest).ok);
  // A successful create leaves no temporary file behind.
  EXPECT_FALSE(Exists(dir_ / "out.pak.tmp"));
  const ToolStatus s = ExtractPackage(dir_ / "out.pak", dir_ / "x");
  ASSERT_TRUE(s.ok) << s.message;
  k = 0;
  for (const auto& f : files) {
    const std::string section = k++ < 4 ? "0" : "2";
    Bytes got;
    ASSERT_TRUE(ReadFile(dir_ / ("x/" + section + "/" + f.name), got)) << f.name;
    EXPECT_TRUE(got == f.data) << f.name;
  }
  EXPECT_TRUE(ListFolder(dir_ / "x/1").empty());
  // Section 2 keeps what the manifest set for it: type 8, init set, must clear, and five files.
  const TPackageSection item = ReadSectionEntry(dir_ / "out.pak", 2);
  EXPECT_EQ(item.Type, 8);
  EXPECT_TRUE(item.InstInit);
  EXPECT_FALSE(item.InstMust);
  EXPECT_EQ(item.FilesCount, 5);
}

// The header fields come back as written and the stored checksum matches the computed one. Stored
// names keep their spaces and Czech letters.
TEST_F(PakRoundTrip, HeaderFieldsAndStoredNames) {
  Put("a b.txt", Text(10));
  Put("data.bin", Pattern(10));
  ASSERT_TRUE(Create("version 1.0.5\nshort ABC\nlong 0123456789\nsection\nfile \"a b.txt\"\n"
                     "file data.bin as \"Čti mě.txt\"\n").ok);
  TPackageHead head;
  ReadPackageHead(dir_ / "out.pak", head);
  EXPECT_EQ(head.Identifier, "PAK");
  EXPECT_EQ(head.Version[0], 1);
  EXPECT_EQ(head.Version[2], 5);
  EXPECT_EQ(head.ShortText, "ABC");
  EXPECT_EQ(head.LongText, "0123456789");
  EXPECT_EQ(head.StoredSum, head.ComputedSum);
  EXPECT_EQ(head.SectionCount, 1);
  EXPECT_EQ(PackedFileName(dir_ / "out.pak", "", 0), "a b.txt");
  EXPECT_EQ(PackedFileName(dir_ / "out.pak", "", 1), "Čti mě.txt");
}

// A create that fails on a missing file names that file and its manifest line. It leaves an
// existing package unchanged byte for byte, and creates neither a new package nor a temporary
// file.
TEST_F(PakRoundTrip, FailedCreateLeavesNoPackageAndKeepsTheOldOne) {
  Put("old.txt", Text(10));
  ASSERT_TRUE(Create("section\nfile old.txt\n").ok);
  Bytes before;
  ReadFile(dir_ / "out.pak", before);
  const ToolStatus s = Create("section\nfile old.txt\nfile missing.txt\n");
  EXPECT_FALSE(s.ok);
  EXPECT_NE(s.message.find("missing.txt: cannot open the file (named on line 3 of the manifest)"), std::string::npos)
      << s.message;
  Bytes after;
  ReadFile(dir_ / "out.pak", after);
  EXPECT_EQ(before, after);
  EXPECT_FALSE(Exists(dir_ / "out.pak.tmp"));
  EXPECT_FALSE(Create("section\nfile missing.txt\n", "new.pak").ok);
  EXPECT_FALSE(Exists(dir_ / "new.pak"));
  EXPECT_FALSE(Exists(dir_ / "new.pak.tmp"));
}

// Each of the four damaged images must be refused with a message naming the cause, and no
// extracted file may be written. The checksum of the refused-version image is recomputed, so its
// version is the only fault.
TEST_F(PakRoundTrip, ExtractRefusesDamagedPackages) {
  Put("f.txt", Text(70000));
  ASSERT_TRUE(Create("section\nfile f.txt\n").ok);
  Bytes good;
  ReadFile(dir_ / "out.pak", good);

  Bytes badSum = good;
  badSum[19] ^= 1;
  Bytes refused = good;
  refused[3] = 3, refused[4] = 1, refused[5] = 4;  // 3.1.4
  FixChecksum(refused);
  Bytes cut(good.begin(), good.end() - 10);
  Bytes flipped = good;
  flipped[good.size() / 2] ^= 0xFF;  // inside the compressed data
  const struct {
    const char* what;
    Bytes image;
    const char* message;
  } cases[] = {
      {"checksum", badSum, "checksum"},
      {"refused version", refused, "3.1.4"},
      {"truncated", cut, "ends inside"},
      {"not a package", Bytes(40, 'x'), "not a package"},
  };
  for (const auto& c : cases) {
    WriteFile(dir_ / "bad.pak", c.image);
    const ToolStatus s = ExtractPackage(dir_ / "bad.pak", dir_ / "bad");
    EXPECT_FALSE(s.ok) << c.what;
    EXPECT_NE(s.message.find(c.message), std::string::npos) << c.what << ": " << s.message;
    EXPECT_FALSE(Exists(dir_ / "bad/0/f.txt")) << c.what;
  }
  // A byte flipped inside the compressed data (the format has no check of the data itself):
  // in this package it breaks the block's decoding, which is refused with the block named;
  // no crash, and no partial file.
  WriteFile(dir_ / "flip.pak", flipped);
  const ToolStatus s = ExtractPackage(dir_ / "flip.pak", dir_ / "flip");
  EXPECT_FALSE(s.ok);
  EXPECT_NE(s.message.find("block 1 of file 0 cannot be decompressed"), std::string::npos) << s.message;
  EXPECT_FALSE(Exists(dir_ / "flip/0/f.txt"));
}

// Each listed version triple must be accepted or refused exactly as marked.
TEST(PakVersion, AcceptanceRule) {
  const struct {
    uint8_t v[3];
    bool accepted;
  } cases[] = {{{2, 0, 0}, true}, {{2, 7, 9}, true}, {{5, 0, 1}, true}, {{1, 0, 5}, true},
               {{3, 1, 4}, false}, {{1, 1, 1}, false}};
  for (const auto& c : cases) EXPECT_EQ(PackageVersionAccepted(c.v), c.accepted) << int(c.v[0]) << int(c.v[1]) << int(c.v[2]);
}

}  // namespace
