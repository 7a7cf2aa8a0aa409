// parvane sfx: the header written by BuildSfx reads back field for field with the extractor's
// own reader and with the tool's, the stub and archive checks refuse what the extractor
// could not use, texts become Windows-1250, and the output is written whole or not at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "extractor/core/SfxHeader.h"
#include "tools/parvane/SfxBuild.h"

// Texts handed to the tool are UTF-8: u8 literals stay UTF-8 whatever the execution
// character set of the build.

namespace parvane {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes v little-endian, low byte first, over two existing bytes; operator[] does no bounds
// check, so b must already reach at + 2.
void Put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Builds the 32-bit little-endian value from two Put16 calls: low half at `at`, high half at `at +
// 2`.
void Put32(Bytes& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// A PE32+ image of 0x400 bytes: headers of 0x200 and one section of 0x200.
Bytes Stub() {
  Bytes b(0x400, 0);
  b[0] = 'M';
  b[1] = 'Z';
  // e_lfanew at 0x3C points to the PE signature at 0x80, so the file header starts at 0x84 and the
  // optional header at 0x98.
  Put32(b, 0x3C, 0x80);
  std::memcpy(&b[0x80], "PE\0\0", 4);
  // NumberOfSections (PE + 6) is 1; the "section table outside" case sets it to 500 so the table
  // runs past the file.
  Put16(b, 0x86, 1);
  // SizeOfOptionalHeader (PE + 20) is 240, so the section table starts at 0x98 + 240 = 0x188.
  Put16(b, 0x94, 240);
  Put16(b, 0x98, 0x20B);
  // SizeOfHeaders, at offset 60 of the optional header, is 0x200.
  Put32(b, 0x98 + 60, 0x200);
  // SizeOfRawData of the only section, 16 bytes into its table entry; with the 0x200 of headers
  // the image ends at 0x400, exactly the file size, so one more byte is "data behind its image".
  Put32(b, 0x98 + 240 + 16, 0x200);
  return b;
}

// An empty ZIP archive with a comment, preceded by some local data.
Bytes Zip(const std::string& comment = "hi") {
  // The 10 filler bytes put the end record at offset 10 of the archive, the value later expected
  // as eocd_offset.
  Bytes z(10, 'x');
  size_t at = z.size();
  z.resize(at + 22 + comment.size(), 0);
  Put32(z, at, 0x06054B50);
  Put32(z, at + 12, 0);
  // Directory size 0 at offset 10: an empty directory ending right where the end record starts;
  // moving the offset to 50 puts it past the record.
  Put32(z, at + 16, 10);
  Put16(z, at + 20, static_cast<uint32_t>(comment.size()));
  std::memcpy(&z[at + 22], comment.data(), comment.size());
  return z;
}

TEST(ToolSfx, HeaderRoundTrip) {
  SfxSettings s;
  s.title = u8"Inštalácia Žltý kôň";
  s.description = "Popis";
  s.sub_folder = u8"Produkt\\Verzia 2";
  s.about = "O programe";
  s.start_caption = u8"&Rozbaliť";
  s.archive_name = "data.zip";
  s.flags = 0x4000 | 0x0020 | 0x0010;
  s.base_value = "Software\\Firma";
  s.registry_root = 0x80000002;
  s.registry_value = "Cesta";
  s.question_style = 0x24;
  s.question_caption = u8"Otázka";
  s.question_text = u8"Pokračovať?";
  s.wait_process = "setup.exe";
  s.command = "\"setup program.exe\" /q";
  Bytes stub = Stub(), zip = Zip(), out;
  // The output must begin with the stub byte for byte.
  ASSERT_TRUE(BuildSfx(stub, zip, s, &out).ok());
  EXPECT_TRUE(std::equal(stub.begin(), stub.end(), out.begin()));

  // What the extractor reads from it: its own reader on the whole file.
  sfx::SfxHeader h;
  ASSERT_EQ(sfx::ReadSfxHeader(out.data(), static_cast<uint32_t>(out.size()), &h), 0);
  // The header starts right behind the 0x400-byte stub.
  EXPECT_EQ(h.start, 0x400u);
  // Stub, header, then the archive unchanged, and nothing else.
  ASSERT_GE(h.header_size, static_cast<int16_t>(sfx::kHeaderFixedSize));
  // With the default "hi" comment the archive is 10 + 22 + 2 = 34 bytes, so the file is 0x400 +
  // header_size + 34.
  EXPECT_EQ(out.size(), stub.size() + static_cast<size_t>(h.header_size) + zip.size());
  EXPECT_EQ(Bytes(out.begin() + h.archive_start(), out.end()), zip);
  EXPECT_EQ(h.eocd_offset, 10u);  // the end record's offset inside the archive
  EXPECT_EQ(h.flags, s.flags);
  EXPECT_EQ(h.base_kind(), sfx::kBaseRegistry);
  EXPECT_EQ(h.question_style, 0x24u);
  EXPECT_EQ(h.command_flag, 1);
  EXPECT_STREQ(h.Command(), "\"setup program.exe\" /q");
  // Texts in Windows-1250: "Inštalácia Žltý kôň" with š = 0x9A, á = 0xE1, Ž = 0x8E, ...
  EXPECT_STREQ(h.String(sfx::kStrTitle), "In\x9A" "tal\xE1" "cia \x8Elt\xFD k\xF4\xF2");
  EXPECT_STREQ(h.String(sfx::kStrDescription), "Popis");
  EXPECT_STREQ(h.String(sfx::kStrSubFolder), "Produkt\\Verzia 2");
  EXPECT_STREQ(h.String(sfx::kStrAbout), "O programe");
  EXPECT_STREQ(h.String(sfx::kStrStartButton), "&Rozbali\x9D");
  EXPECT_STREQ(h.String(sfx::kStrArchiveName), "data.zip");
  EXPECT_STREQ(h.String(sfx::kStrQuestionCaption), "Ot\xE1zka");
  EXPECT_STREQ(h.String(sfx::kStrQuestionText), "Pokra\xE8ova\x9D?");
  EXPECT_STREQ(h.String(sfx::kStrWaitProcess), "setup.exe");
  uint32_t root = 0;
  const char* key = nullptr;
  const char* value = nullptr;
  // The registry root, key and value come back from base_value, registry_root and registry_value
  // as set above.
  ASSERT_TRUE(h.RegistrySpec(&root, &key, &value));
  EXPECT_EQ(root, 0x80000002u);
  EXPECT_STREQ(key, "Software\\Firma");
  EXPECT_STREQ(value, "Cesta");

  SfxSettings r;
  uint32_t at = 0, size = 0, eocd = 0;
  // The tool's reader returns the settings in UTF-8 again, plus the header offset, header size and
  // the end record's offset.
  ASSERT_TRUE(ReadSfx(out, &r, &at, &size, &eocd).ok());
  EXPECT_EQ(at, 0x400u);
  EXPECT_EQ(size, static_cast<uint32_t>(h.header_size));
  EXPECT_EQ(eocd, 10u);
  EXPECT_EQ(r.flags, s.flags);
  EXPECT_EQ(r.title, s.title);
  EXPECT_EQ(r.description, s.description);
  EXPECT_EQ(r.sub_folder, s.sub_folder);
  EXPECT_EQ(r.about, s.about);
  EXPECT_EQ(r.start_caption, s.start_caption);
  EXPECT_EQ(r.archive_name, s.archive_name);
  EXPECT_EQ(r.base_value, s.base_value);
  EXPECT_EQ(r.registry_root, s.registry_root);
  EXPECT_EQ(r.registry_value, s.registry_value);
  EXPECT_EQ(r.question_style, s.question_style);
  EXPECT_EQ(r.question_caption, s.question_caption);
  EXPECT_EQ(r.question_text, s.question_text);
  EXPECT_EQ(r.wait_process, s.wait_process);
  EXPECT_EQ(r.command, s.command);
}

// For a volume set only bytes from offset 10 of Zip() are carried, which is the end record with
// its comment, so its offset inside the carried archive is 0.
TEST(ToolSfx, VolumeSetCarriesOnlyTheEndRecord) {
  SfxSettings s;
  s.flags = 0x1000 | 0x0080;
  Bytes zip = Zip(), out;
  ASSERT_TRUE(BuildSfx(Stub(), zip, s, &out).ok());
  sfx::SfxHeader h;
  ASSERT_EQ(sfx::ReadSfxHeader(out.data(), static_cast<uint32_t>(out.size()), &h), 0);
  EXPECT_EQ(h.eocd_offset, 0u);
  EXPECT_EQ(Bytes(out.begin() + h.archive_start(), out.end()), Bytes(zip.begin() + 10, zip.end()));
}

TEST(ToolSfx, RefusesWhatTheExtractorCannotUse) {
  struct Case {
    const char* what;
    void (*damage)(Bytes& stub, Bytes& zip, SfxSettings& s);
    const char* error_part;
  };
  // ZIP cases edit the end record at offset 10: +4 is this disk's number, +8 and +10 the entry
  // counts, +12 the directory size. A header of 40000 text bytes cannot fit the signed 16-bit
  // header_size.
  const Case cases[] = {
      {"stub with data behind its image", [](Bytes& st, Bytes&, SfxSettings&) { st.push_back(0); },
       "does not end at its image end"},
      {"not an executable", [](Bytes& st, Bytes&, SfxSettings&) { st[0] = 'X'; }, "no MZ"},
      {"no PE signature", [](Bytes& st, Bytes&, SfxSettings&) { st[0x80] = 'X'; }, "no PE"},
      {"section table outside", [](Bytes& st, Bytes&, SfxSettings&) { Put16(st, 0x86, 500); },
       "section table"},
      {"not a zip", [](Bytes&, Bytes& z, SfxSettings&) { z.assign(100, 'z'); }, "not a ZIP"},
      {"zip64", [](Bytes&, Bytes& z, SfxSettings&) { Put16(z, 10 + 10, 0xFFFF); Put16(z, 10 + 8, 0xFFFF); },
       "ZIP64"},
      {"several disks", [](Bytes&, Bytes& z, SfxSettings&) { Put16(z, 10 + 4, 1); }, "several disks"},
      {"directory past the end record", [](Bytes&, Bytes& z, SfxSettings&) { Put32(z, 10 + 12, 50); },
       "central directory"},
      {"text outside Windows-1250", [](Bytes&, Bytes&, SfxSettings& s) { s.title = "\xE6\x97\xA5"; },
       "Windows-1250"},
      {"broken UTF-8", [](Bytes&, Bytes&, SfxSettings& s) { s.about = "\xC3"; }, "UTF-8"},
      {"header over 32 KiB", [](Bytes&, Bytes&, SfxSettings& s) { s.about.assign(40000, 'a'); },
       "too long"},
  };
  // Each case gets a fresh stub, archive and settings, so one case's damage never reaches the
  // next.
  for (const Case& c : cases) {
    Bytes stub = Stub(), zip = Zip(), out;
    SfxSettings s;
    c.damage(stub, zip, s);
    SfxStatus st = BuildSfx(stub, zip, s, &out);
    EXPECT_FALSE(st.ok()) << c.what;
    EXPECT_NE(st.error.find(c.error_part), std::string::npos) << c.what << ": " << st.error;
  }
}

// A bare stub has nothing behind its image; the second file has 60 zero bytes there, which hold no
// valid header.
TEST(ToolSfx, ReadRefusesFilesWithoutHeader) {
  SfxSettings r;
  uint32_t a, b, c;
  EXPECT_FALSE(ReadSfx(Stub(), &r, &a, &b, &c).ok());
  Bytes wrong = Stub();
  wrong.resize(0x400 + 60, 0);
  EXPECT_FALSE(ReadSfx(wrong, &r, &a, &b, &c).ok());
}

TEST(ToolSfx, CodePageConversion) {
  std::string out;
  // "Šťastný € „x“" becomes single Windows-1250 bytes (€ is 0x80, „ is 0x84, “ is 0x93) and
  // converts back unchanged.
  ASSERT_TRUE(Utf8To1250(u8"Šťastný € „x“", &out).ok());
  EXPECT_EQ(out, "\x8A\x9D" "astn\xFD \x80 \x84x\x93");
  EXPECT_EQ(Cp1250ToUtf8(out), u8"Šťastný € „x“");
  // A zero byte inside the text is refused.
  EXPECT_FALSE(Utf8To1250(std::string("a\0b", 3), &out).ok());
}

TEST(ToolSfx, OutputIsWrittenWholeOrNotAtAll) {
  namespace fs = std::filesystem;
  // The process id in the folder name keeps concurrent runs of the test apart.
  fs::path dir = fs::temp_directory_path() / ("tool_sfx_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path target = dir / "out.exe";
  ASSERT_TRUE(WriteFileAtomic(target.string(), Bytes{1, 2, 3}).ok());
  Bytes back;
  ASSERT_TRUE(ReadWholeFile(target.string(), &back).ok());
  EXPECT_EQ(back, (Bytes{1, 2, 3}));
  // A second write to the same path replaces the whole content, 3 bytes with 1.
  ASSERT_TRUE(WriteFileAtomic(target.string(), Bytes{4}).ok());  // replaces
  ASSERT_TRUE(ReadWholeFile(target.string(), &back).ok());
  EXPECT_EQ(back, Bytes{4});
  // A target in a missing folder fails and leaves nothing.
  EXPECT_FALSE(WriteFileAtomic((dir / "missing" / "x.exe").string(), Bytes{1}).ok());
  // Only out.exe may remain: the failed write leaves neither a partial file nor the missing
  // folder.
  size_t count = 0;
  for (auto& e : fs::directory_iterator(dir)) {
    (void)e;
    ++count;
  }
  EXPECT_EQ(count, 1u);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace parvane
