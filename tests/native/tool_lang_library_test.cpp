// parvane lang: a language library built from a table and icons reads back entry for entry
// and icon for icon; its PE image is what the system loader expects (headers, alignment,
// checksum, sorted resource tree, string blocks); damaged images and icon files are refused
// without reading outside them; and a failed build writes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "tools/parvane/IconFile.h"
#include "tools/parvane/LangLibrary.h"
#include "tools/parvane/PeResource.h"
#include "tools/parvane/SfxBuild.h"

using namespace parvane;

// u8 literals are char8_t in C++20, so the cast turns one into a plain std::string holding the
// same UTF-8 bytes.
#define U8(s) std::string(reinterpret_cast<const char*>(u8##s))

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Little-endian reads go through at(), so a read past the end throws and fails the test instead of
// reading outside the buffer.
uint32_t Get16(const Bytes& b, size_t at) { return b.at(at) | b.at(at + 1) << 8; }
uint32_t Get32(const Bytes& b, size_t at) { return Get16(b, at) | Get16(b, at + 2) << 16; }
// Writes use unchecked indexing; every caller here writes inside the buffer it sized.
void Put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// A 32-bit icon bitmap of size x size pixels: header, colour rows, mask rows; seed colours it.
Bytes Bitmap(uint32_t size, uint8_t seed) {
  // Mask rows hold one bit per pixel, padded to 4 bytes. 16 pixels give 4 bytes a row, so a 16 x
  // 16 bitmap takes 40 + 1024 + 64 = 1128 bytes, and a 32 x 32 one takes 40 + 4096 + 128 = 4264.
  const uint32_t maskStride = ((size + 31) / 32) * 4;
  Bytes b(40 + size * size * 4 + maskStride * size, 0);
  Put32(b, 0, 40);          // header size
  Put32(b, 4, size);        // width
  // The height counts colour and mask rows together, which is why it is twice the width.
  Put32(b, 8, 2 * size);    // height: colours and mask
  Put16(b, 12, 1);          // planes
  Put16(b, 14, 32);         // bits per pixel
  // Colour bytes depend on the seed and the position, so images with different seeds differ; the
  // mask stays zero.
  for (size_t i = 40; i < 40 + size * size * 4; ++i) b[i] = static_cast<uint8_t>(seed + i);
  return b;
}

// An .ico file of the images; zeroPlanes leaves planes and bit counts 0 in the directory.
Bytes IcoFile(const std::vector<Bytes>& images, const std::vector<uint32_t>& sizes, bool zeroPlanes = false) {
  // The directory is a six-byte header then a 16-byte row per image; 1 at offset 2 marks an icon
  // file, and the image count goes at offset 4.
  Bytes f(6 + 16 * images.size(), 0);
  Put16(f, 2, 1);
  Put16(f, 4, static_cast<uint32_t>(images.size()));
  for (size_t i = 0; i < images.size(); ++i) {
    size_t row = 6 + 16 * i;
    // Width and height take one byte each, so a 256-pixel image must be passed as 0.
    f[row] = static_cast<uint8_t>(sizes[i]);
    f[row + 1] = static_cast<uint8_t>(sizes[i]);
    if (!zeroPlanes) {
      Put16(f, row + 4, 1);
      Put16(f, row + 6, 32);
    }
    Put32(f, row + 8, static_cast<uint32_t>(images[i].size()));
    // Each image goes right after what is already written. With images of 1128 and 4264 bytes, the
    // offsets are 38 and 1166.
    Put32(f, row + 12, static_cast<uint32_t>(f.size()));
    f.insert(f.end(), images[i].begin(), images[i].end());
  }
  return f;
}

// The 32-pixel image gets seed + 1, which IconImagesStoredUnchanged relies on when it expects
// seeds 10 and 11.
Bytes TwoSizeIcon(uint8_t seed) { return IcoFile({Bitmap(16, seed), Bitmap(32, seed + 1)}, {16, 32}); }

// Eight entries over three languages. Text 0 2 holds a language's name, which names its icon, and
// language 3 has none. Entry 1 20 1 has an empty text.
const char kTable[] =
    "1\t0\t2\tEnglish\n"
    "1\t900\t1\tSetup\n"
    "1\t900\t2\t< &Back\n"
    "1\t20\t1\t\n"
    "2\t0\t2\t\xC4\x8C" "e\xC5\xA1tina\n"  // Čeština, in UTF-8
    "2\t900\t1\tInstalace\n"
    "2\t900\t2\t< &Zp\xC4\x9Bt\n"          // < &Zpět
    "3\t900\t1\tNo icon here\n";

// "t" is the file name used in messages; a parse failure fails whichever test called this.
LangTable Table(const std::string& text = kTable) {
  LangTable t;
  ToolStatus st = ParseLangTable(text, "t", t);
  EXPECT_TRUE(st.ok) << st.message;
  return t;
}

// Language 2's icon leaves planes and bit counts at 0 in its directory, so the reader must take
// them from the bitmap.
std::vector<LangIconSource> Icons() {
  return {{1, "en.ico", TwoSizeIcon(10)}, {2, "cz.ico", IcoFile({Bitmap(32, 50)}, {32}, true)}};
}

// Fails the calling test when the build is refused, and returns the image regardless.
Bytes Build(PeMachine machine, const std::vector<LangIconSource>& icons = Icons()) {
  Bytes image;
  ToolStatus st = BuildLangLibrary(Table(), icons, machine, &image);
  EXPECT_TRUE(st.ok) << st.message;
  return image;
}

TEST(LangLibrary, ReadsBackEveryEntryAndIconForBothMachines) {
  for (PeMachine machine : {PeMachine::kX86, PeMachine::kX64}) {
    SCOPED_TRACE(machine == PeMachine::kX64 ? "x64" : "x86");
    Bytes image = Build(machine);
    LangLibraryContents c;
    ToolStatus st = ReadLangLibrary(image, &c);
    ASSERT_TRUE(st.ok) << st.message;
    EXPECT_EQ(c.machine, machine);
    // Both counts come back as the text stored in the library: three languages and the eight table
    // entries.
    EXPECT_EQ(c.languageCount, "3");
    EXPECT_EQ(c.entryCount, "8");
    LangTable table = Table();
    ASSERT_EQ(c.entries.size(), table.entries.size());
    // Each entry reads back as LangEntryString forms it from the table, in the form
    // language;section;number;text.
    for (size_t i = 0; i < c.entries.size(); ++i) EXPECT_EQ(c.entries[i], LangEntryString(table.entries[i]));
    // The two UTF-8 bytes of ě come back as the single byte 0xEC.
    EXPECT_EQ(c.entries[6], "2;900;2;< &Zp\xECt");  // Windows-1250 bytes
    // Icons are named upper-case (Č is 0xC8, Š is 0x8A), the names in tree order.
    ASSERT_EQ(c.icons.size(), 2u);
    EXPECT_EQ(c.icons[0].name, "ENGLISH");
    EXPECT_EQ(c.icons[1].name, "\xC8" "E\x8ATINA");
    ASSERT_EQ(c.icons[0].rows.size(), 2u);
    ASSERT_EQ(c.icons[1].rows.size(), 1u);
    const struct {
      const GroupIconRow& row;
      uint32_t size;
      uint16_t id;
    } rows[] = {{c.icons[0].rows[0], 16, 1}, {c.icons[0].rows[1], 32, 2}, {c.icons[1].rows[0], 32, 3}};
    for (const auto& r : rows) {
      EXPECT_EQ(r.row.image.width, r.size);
      EXPECT_EQ(r.row.image.height, r.size);
      // Planes and bit counts the directory left 0 come from the bitmap.
      EXPECT_EQ(r.row.image.planes, 1);
      EXPECT_EQ(r.row.image.bitCount, 32);
      // The row's byte count is the stored image size, which for a given pixel size does not
      // depend on the seed.
      EXPECT_EQ(r.row.bytes, Bitmap(r.size, 0).size());
      EXPECT_EQ(r.row.id, r.id);
    }
    EXPECT_TRUE(c.icons[0].complete && c.icons[1].complete);
  }
}

TEST(LangLibrary, IconImagesAreStoredUnchanged) {
  Bytes image = Build(PeMachine::kX86);
  std::vector<Resource> resources;
  PeMachine machine;
  ASSERT_TRUE(ReadResourceLibrary(image, &resources, &machine).ok);
  const Bytes want[] = {Bitmap(16, 10), Bitmap(32, 11), Bitmap(32, 50)};
  int found = 0;
  for (const Resource& r : resources) {
    // Only numbered resources of type kResourceIcon are checked; their number picks the expected
    // image, seeds 10, 11 and 50 in build order.
    if (r.type.IsName() || r.type.number != kResourceIcon) continue;
    ASSERT_FALSE(r.name.IsName());
    ASSERT_GE(r.name.number, 1);
    ASSERT_LE(r.name.number, 3);
    EXPECT_EQ(r.data, want[r.name.number - 1]);
    EXPECT_EQ(r.language, 0);
    ++found;
  }
  EXPECT_EQ(found, 3);
}

// Building twice gives identical bytes; only the machine changes them.
TEST(LangLibrary, SameInputGivesTheSameBytes) {
  EXPECT_EQ(Build(PeMachine::kX86), Build(PeMachine::kX86));
  EXPECT_NE(Build(PeMachine::kX86), Build(PeMachine::kX64));
}

TEST(LangLibrary, RefusesIconsThatDoNotFit) {
  const struct {
    const char* what;
    std::vector<LangIconSource> icons;
    std::string message;
  } cases[] = {
      {"language not in the table", {{4, "x.ico", TwoSizeIcon(1)}}, "x.ico: language 4 is not in the table (it has 3)"},
      {"language without an icon name", {{3, "x.ico", TwoSizeIcon(1)}}, "x.ico: language 3 has no text 0 2 to name its icon"},
      {"two icons for one language",
       {{1, "a.ico", TwoSizeIcon(1)}, {1, "b.ico", TwoSizeIcon(2)}},
       "b.ico: language 1 already has the icon a.ico"},
      {"not an icon file", {{1, "x.ico", Bytes(40, 7)}}, "x.ico: not an icon file (no icon directory)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes image;
    ToolStatus st = BuildLangLibrary(Table(), c.icons, PeMachine::kX86, &image);
    EXPECT_FALSE(st.ok);
    EXPECT_EQ(st.message, c.message);
  }
  // Two languages whose names differ only in letter case would get one resource name.
  LangTable same = Table("1\t0\t2\tFlag\n2\t0\t2\tFLAG\n");
  Bytes image;
  ToolStatus st = BuildLangLibrary(same, {{1, "a.ico", TwoSizeIcon(1)}, {2, "b.ico", TwoSizeIcon(2)}},
                                   PeMachine::kX86, &image);
  EXPECT_FALSE(st.ok);
  EXPECT_EQ(st.message, "b.ico: the icon name 'FLAG' is already taken by a.ico");
}

TEST(IconFile, RefusesDamagedFiles) {
  Bytes good = TwoSizeIcon(3);
  // Returns a copy of the good icon with one field overwritten, 32 bits wide or 16.
  auto with = [&](size_t at, uint32_t v, bool wide) {
    Bytes b = good;
    if (wide) Put32(b, at, v);
    else Put16(b, at, v);
    return b;
  };
  // The two-image directory needs 6 + 32 = 38 bytes, so 20 bytes cut it short. The second row's
  // size at 6 + 16 + 8 is set to 65536, past the end. The first row's offset is set near 2^32,
  // where offset plus size overflows 32 bits. Bytes 6 and 7 are the first row's width and height,
  // so 0x1111 makes both 17. The first image starts at 38, so its bitmap header size 40 becomes 5.
  const struct {
    const char* what;
    Bytes file;
    std::string message;
  } cases[] = {
      {"empty", {}, "not an icon file (no icon directory)"},
      {"cursor file", with(2, 2, false), "not an icon file (no icon directory)"},
      {"no image", with(4, 0, false), "the icon file holds no image"},
      {"directory cut short", Bytes(good.begin(), good.begin() + 20), "the icon directory is cut short"},
      {"data past the end", with(6 + 16 + 8, 0x10000, true), "image 2: its data lie outside the file"},
      {"offset past the end", with(6 + 12, 0xFFFFFFF0u, true), "image 1: its data lie outside the file"},
      {"size disagrees", with(6, 0x1111, false), "image 1: its bitmap is 16 x 16 pixels, the directory says 17 x 17"},
      {"neither bitmap nor PNG", with(6 + 32, 5, true), "image 1: neither a bitmap nor a PNG image"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<IconImage> images;
    ToolStatus st = ParseIconFile(c.file, &images);
    EXPECT_FALSE(st.ok);
    EXPECT_EQ(st.message, c.message);
  }
}

TEST(IconFile, KeepsPngImagesAsTheyAre) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2, 3};
  Bytes file = IcoFile({png}, {0});  // width 0 stands for 256
  std::vector<IconImage> images;
  ASSERT_TRUE(ParseIconFile(file, &images).ok);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].width, 256u);
  EXPECT_EQ(images[0].data, png);
  std::vector<GroupIconRow> rows;
  // Group icon data built with first id 7 reads back as one row with id 7 and the PNG's byte
  // count.
  ASSERT_TRUE(ParseGroupIcon(GroupIconData(images, 7), &rows).ok);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].image.width, 256u);
  EXPECT_EQ(rows[0].bytes, png.size());
  EXPECT_EQ(rows[0].id, 7);
}

// PE headers, as the loader reads them.
struct Headers {
  size_t pe, optional, sections;
  bool x64;
};
Headers Locate(const Bytes& image) {
  Headers h;
  // The dword at 0x3C is the offset of the PE signature. The optional header follows 24 bytes
  // later, after the 4-byte signature and the 20-byte file header, and the section table follows
  // the optional header, whose size is at pe + 20.
  h.pe = Get32(image, 0x3C);
  h.optional = h.pe + 24;
  h.x64 = Get16(image, h.optional) == 0x20B;
  h.sections = h.optional + Get16(image, h.pe + 20);
  return h;
}

TEST(PeImage, HeadersAreWhatTheLoaderExpects) {
  for (PeMachine machine : {PeMachine::kX86, PeMachine::kX64}) {
    const bool x64 = machine == PeMachine::kX64;
    SCOPED_TRACE(x64 ? "x64" : "x86");
    Bytes image = Build(machine);
    Headers h = Locate(image);
    EXPECT_EQ(image[0], 'M');
    EXPECT_EQ(image[1], 'Z');
    EXPECT_EQ(0, std::memcmp(&image[h.pe], "PE\0\0", 4));
    // Machine 0x8664 or 0x14C, with the optional header sized 240 or 224 to match.
    EXPECT_EQ(Get16(image, h.pe + 4), x64 ? 0x8664u : 0x14Cu);
    EXPECT_EQ(Get16(image, h.pe + 6), 1u);                  // one section
    EXPECT_EQ(Get16(image, h.pe + 20), x64 ? 240u : 224u);  // optional header size
    const uint32_t characteristics = Get16(image, h.pe + 22);
    EXPECT_TRUE(characteristics & 0x2000);   // a DLL
    EXPECT_TRUE(characteristics & 0x0002);   // executable image
    EXPECT_FALSE(characteristics & 0x0001);  // relocation allowed: there is nothing to relocate
    EXPECT_EQ(Get16(image, h.optional), x64 ? 0x20Bu : 0x10Bu);
    EXPECT_EQ(Get32(image, h.optional + 16), 0u);  // no entry point
    const uint32_t sectionAlign = Get32(image, h.optional + 32);
    const uint32_t fileAlign = Get32(image, h.optional + 36);
    EXPECT_EQ(sectionAlign, 0x1000u);
    EXPECT_EQ(fileAlign, 0x200u);
    const uint32_t imageSize = Get32(image, h.optional + 56);
    const uint32_t headersSize = Get32(image, h.optional + 60);
    // The stored checksum must equal PeChecksum of the whole image and be non-zero.
    EXPECT_EQ(Get32(image, h.optional + 64), PeChecksum(image));
    EXPECT_NE(PeChecksum(image), 0u);
    EXPECT_EQ(Get16(image, h.optional + 68), 2u);  // Windows GUI
    // The data directories start 96 or 112 bytes into the optional header, and their count just
    // before them must be 16. Every directory except number 2, the resource table, must be empty.
    const size_t dirs = h.optional + (x64 ? 112 : 96);
    EXPECT_EQ(Get32(image, dirs - 4), 16u);
    for (int d = 0; d < 16; ++d)
      if (d != 2) {
        EXPECT_EQ(Get32(image, dirs + 8 * d), 0u) << "directory " << d;
      }
    // The section: inside the headers' promises, aligned, the resource directory at its start.
    const size_t s = h.sections;
    EXPECT_EQ(0, std::memcmp(&image[s], ".rsrc\0\0\0", 8));
    const uint32_t virtualSize = Get32(image, s + 8), address = Get32(image, s + 12);
    const uint32_t rawSize = Get32(image, s + 16), rawAt = Get32(image, s + 20);
    // The section table entry fits inside the headers, and the raw data start right where the
    // headers end.
    EXPECT_GE(headersSize, s + 40);
    EXPECT_EQ(headersSize % fileAlign, 0u);
    EXPECT_EQ(rawAt, headersSize);
    EXPECT_EQ(rawSize % fileAlign, 0u);
    EXPECT_GE(rawSize, virtualSize);
    EXPECT_EQ(address % sectionAlign, 0u);
    EXPECT_EQ(imageSize % sectionAlign, 0u);
    EXPECT_GE(imageSize, address + virtualSize);
    // The file ends exactly at the end of the section's raw data.
    EXPECT_EQ(image.size(), size_t(rawAt) + rawSize);
    // The resource directory points at the section's start and covers its virtual size.
    EXPECT_EQ(Get32(image, dirs + 16), address);
    EXPECT_EQ(Get32(image, dirs + 20), virtualSize);
    EXPECT_EQ(Get32(image, s + 36), 0x40000040u);  // initialised data, readable
  }
}

TEST(PeImage, ChecksumFollowsEveryByte) {
  Bytes image = Build(PeMachine::kX86);
  const uint32_t sum = PeChecksum(image);
  Headers h = Locate(image);
  Bytes changed = image;
  // Flips one bit near the end; the checksum must notice it.
  changed[changed.size() - 3] ^= 1;
  EXPECT_NE(PeChecksum(changed), sum);
  // The checksum field itself does not count.
  changed = image;
  Put32(changed, h.optional + 64, 0x12345678);
  EXPECT_EQ(PeChecksum(changed), sum);
}

// The directory table at offset at of the resource section: ids or names of its entries.
std::vector<std::string> TableEntries(const Bytes& image, uint32_t at) {
  Headers h = Locate(image);
  const size_t base = Get32(image, h.sections + 20);
  const size_t t = base + at;
  // Each table has a 16-byte header with the named count at 12 and the id count at 14. Its 8-byte
  // entries start at 16.
  const uint32_t named = Get16(image, t + 12), ids = Get16(image, t + 14);
  std::vector<std::string> out;
  for (uint32_t i = 0; i < named + ids; ++i) {
    const uint32_t name = Get32(image, t + 16 + 8 * i);
    EXPECT_EQ((name & 0x80000000u) != 0, i < named) << "named entries come first";
    if (name & 0x80000000u) {
      // A high bit marks a name. The rest is an offset from the section start to a 16-bit length
      // and UTF-16 units, kept here as their low bytes.
      const size_t s = base + (name & 0x7FFFFFFF);
      std::string text;
      for (uint32_t k = 0; k < Get16(image, s); ++k) text += static_cast<char>(Get16(image, s + 2 + 2 * k));
      out.push_back(text);
    } else {
      out.push_back("#" + std::to_string(name));
    }
  }
  return out;
}

TEST(PeImage, ResourceTablesAreSortedNamesFirst) {
  auto data = [](uint8_t v) { return Bytes{v, v, v}; };
  // Given in no particular order.
  std::vector<Resource> resources = {
      {ResourceId::Number(10), ResourceId::Number(300), 0, data(1)},
      {ResourceId::Number(10), ResourceId::Name(u"zeta"), 0, data(2)},
      {ResourceId::Name(u"MYTYPE"), ResourceId::Number(1), 0, data(3)},
      {ResourceId::Number(3), ResourceId::Number(2), 0, data(4)},
      {ResourceId::Number(10), ResourceId::Name(u"ALPHA"), 0, data(5)},
      {ResourceId::Number(10), ResourceId::Number(7), 0, data(6)},
      {ResourceId::Number(10), ResourceId::Name(u"Beta"), 0, data(7)},
      {ResourceId::Number(10), ResourceId::Number(7), 0x405, data(8)},
  };
  Bytes image;
  ASSERT_TRUE(WriteResourceLibrary(resources, PeMachine::kX86, &image).ok);
  // The root lists the named type first, then ids in ascending order.
  EXPECT_EQ(TableEntries(image, 0), (std::vector<std::string>{"MYTYPE", "#3", "#10"}));
  // The name table of type 10 follows the root's and the two before it (three tables of
  // 16 bytes and 3, 1, 1 entries).
  Headers h = Locate(image);
  // The third root entry sits at 16 + 2 * 8, and its second dword (+4) holds the subdirectory
  // offset with the high bit set; the mask leaves the offset.
  const uint32_t type10 = Get32(image, Get32(image, h.sections + 20) + 16 + 2 * 8 + 4) & 0x7FFFFFFF;
  // 16 + 24 for the root, then 2 * 24 for the one-entry tables of MYTYPE and type 3: 40 + 48 = 88.
  EXPECT_EQ(type10, 16 + 3 * 8 + 2 * (16 + 8));
  // Names come first, then ids in ascending order.
  EXPECT_EQ(TableEntries(image, type10), (std::vector<std::string>{"ALPHA", "Beta", "zeta", "#7", "#300"}));
  // Reading gives the tree order and every datum back.
  std::vector<Resource> back;
  PeMachine machine;
  ASSERT_TRUE(ReadResourceLibrary(image, &back, &machine).ok);
  std::vector<int> order;
  for (const Resource& r : back) order.push_back(r.data.at(0));
  // The data read back follow the tree: MYTYPE, then type 3, then type 10's ALPHA, Beta and zeta,
  // then #7 for language 0 and for 0x405, then #300.
  EXPECT_EQ(order, (std::vector<int>{3, 4, 5, 7, 2, 6, 8, 1}));
  EXPECT_EQ(back[6].language, 0x405);
}

TEST(PeImage, RefusesResourcesItCannotName) {
  const struct {
    const char* what;
    std::vector<Resource> resources;
    std::string message;
  } cases[] = {
      {"type 0", {{ResourceId::Number(0), ResourceId::Number(1), 0, {}}},
       "a resource needs a type and a name (a number from 1 or a text)"},
      {"name 0", {{ResourceId::Number(6), ResourceId::Number(0), 0, {}}},
       "a resource needs a type and a name (a number from 1 or a text)"},
      {"twice",
       {{ResourceId::Number(14), ResourceId::Name(u"A"), 0, {1}}, {ResourceId::Number(14), ResourceId::Name(u"A"), 0, {2}}},
       "two resources of type 14 are named \"A\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes image;
    ToolStatus st = WriteResourceLibrary(c.resources, PeMachine::kX86, &image);
    EXPECT_FALSE(st.ok);
    EXPECT_EQ(st.message, c.message);
  }
}

// Block n holds ids 16(n-1) to 16n-1, so ids 1 and 15 go to block 1, 16 and 17 to block 2, and
// 65535 to block 4096. Only blocks with a non-empty string are made, and empty strings do not come
// back.
TEST(StringTable, SixteenStringsABlockEmptyOnesLeftOut) {
  std::vector<std::pair<uint16_t, std::u16string>> strings = {
      {1, u"one"}, {2, u""}, {15, u"fifteen"}, {16, u"sixteen"}, {17, u"\u011B"}, {65535, u"last"}};
  std::vector<Resource> resources;
  ASSERT_TRUE(StringTableResources(strings, &resources).ok);
  ASSERT_EQ(resources.size(), 3u);
  EXPECT_EQ(resources[0].name.number, 1);
  EXPECT_EQ(resources[1].name.number, 2);
  EXPECT_EQ(resources[2].name.number, 4096);
  // Block 2: string 16 ("sixteen", 7 units), string 17 (one unit), then 14 empty strings.
  const Bytes& b = resources[1].data;
  // Every block has 16 slots, each with a length: 2 + 14 + 2 + 2 + 14 * 2 = 48 bytes.
  ASSERT_EQ(b.size(), 2 + 14 + 2 + 2 + 14 * 2u);
  EXPECT_EQ(Get16(b, 0), 7u);
  EXPECT_EQ(Get16(b, 2), 's');
  EXPECT_EQ(Get16(b, 16), 1u);
  EXPECT_EQ(Get16(b, 18), 0x011Bu);
  std::vector<std::pair<uint16_t, std::u16string>> back;
  ASSERT_TRUE(ReadStringTable(resources, &back).ok);
  strings.erase(strings.begin() + 1);  // the empty one
  EXPECT_EQ(back, strings);

  // The same id twice is refused. A block cut to 5 bytes is refused on reading.
  EXPECT_FALSE(StringTableResources({{3, u"a"}, {3, u"b"}}, &resources).ok);
  resources[0].data.resize(5);
  EXPECT_FALSE(ReadStringTable(resources, &back).ok);
}

// Every prefix of a library and every single damaged byte of its resource section is read
// without touching memory outside the image (the sanitizers watch); a cut image is refused.
TEST(PeImage, DamagedImagesAreReadSafely) {
  // A library with a single 16-pixel icon keeps the byte loops short.
  Bytes image = Build(PeMachine::kX86, {{1, "en.ico", IcoFile({Bitmap(16, 1)}, {16})}});
  for (size_t n = 0; n < image.size(); ++n) {
    Bytes cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(n));
    LangLibraryContents c;
    ToolStatus st = ReadLangLibrary(cut, &c);
    // The test takes the resource section to start at 0x200 with a 16-byte root table, so any
    // prefix shorter than that must be refused. Longer prefixes only need to be read without
    // faults.
    if (n < 0x200 + 16) {
      EXPECT_FALSE(st.ok) << n;
    }
  }
  const size_t section = Get32(image, Locate(image).sections + 20);
  // Every byte of the section is set in turn to three values. The result is ignored; only the
  // memory checks matter.
  for (size_t at = section; at < image.size(); ++at)
    for (uint8_t v : {uint8_t(0xFF), uint8_t(0x80), uint8_t(0x00)}) {
      Bytes damaged = image;
      damaged[at] = v;
      LangLibraryContents c;
      (void)ReadLangLibrary(damaged, &c);
    }
}

TEST(PeImage, TablesThatPointBackAreRefused) {
  Bytes image = Build(PeMachine::kX86);
  Headers h = Locate(image);
  const size_t root = Get32(image, h.sections + 20);
  Bytes loop = image;
  // The offset field of the root's first entry now names a subdirectory at offset 0, which is the
  // root itself. The reader must refuse the cycle.
  Put32(loop, root + 16 + 4, 0x80000000u);  // the first type's table is the root again
  std::vector<Resource> resources;
  PeMachine machine;
  ToolStatus st = ReadResourceLibrary(loop, &resources, &machine);
  EXPECT_FALSE(st.ok);
  Bytes noPe = image;
  // A PE offset two bytes before the end leaves no room for the 4-byte signature.
  Put32(noPe, 0x3C, static_cast<uint32_t>(image.size()) - 2);
  EXPECT_EQ(ReadResourceLibrary(noPe, &resources, &machine).message, "not a Windows library (no PE header)");
  // One byte cannot hold the MZ mark.
  EXPECT_EQ(ReadResourceLibrary(Bytes{'M'}, &resources, &machine).message, "not a Windows library (no MZ header)");
}

// A folder of its own for the file tests, removed at the end.
class LangFiles : public ::testing::Test {
 protected:
  // The folder is named after the process id and the test's name, so no two tests share files.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("parvane-lang-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = (dir_ / name).string();
    Bytes b(text.begin(), text.end());
    EXPECT_TRUE(parvane::WriteFileAtomic(path, b).ok());
    return path;
  }
  // Lists only top-level names, sorted by byte, so upper case comes before lower case.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

TEST_F(LangFiles, WritesTheLibraryBuiltFromTheFiles) {
  std::string texts = Write("texts.txt", kTable);
  Bytes icon = TwoSizeIcon(10);
  std::string ico = Write("en.ico", std::string(icon.begin(), icon.end()));
  std::string out = (dir_ / "Language.dll").string();
  ToolStatus st = MakeLangLibraryFile(texts, {{1, ico}}, PeMachine::kX64, out);
  ASSERT_TRUE(st.ok) << st.message;
  Bytes written, want;
  ASSERT_TRUE(parvane::ReadWholeFile(out, &written).ok());
  // The same build in memory, with the path as the icon's name, must give the bytes on disk. The
  // listing shows that no other file was left behind.
  ASSERT_TRUE(BuildLangLibrary(Table(), {{1, ico, icon}}, PeMachine::kX64, &want).ok);
  EXPECT_EQ(written, want);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"Language.dll", "en.ico", "texts.txt"}));
}

TEST_F(LangFiles, AFailedBuildWritesNothingAndKeepsTheOldLibrary) {
  std::string good = Write("good.txt", kTable);
  std::string bad = Write("bad.txt", std::string(kTable) + "1\t900\tbroken\n");
  std::string notIcon = Write("x.ico", "not an icon");
  std::string out = (dir_ / "Language.dll").string();
  const struct {
    const char* what;
    std::string table;
    std::vector<LangIconArgument> icons;
    std::string message;
  } cases[] = {
      {"bad table line", bad, {}, bad + ":9: expected language<TAB>section<TAB>number<TAB>text"},
      {"missing table", (dir_ / "none.txt").string(), {}, "cannot open " + (dir_ / "none.txt").string()},
      {"missing icon", good, {{1, (dir_ / "none.ico").string()}}, "cannot open " + (dir_ / "none.ico").string()},
      {"bad icon", good, {{1, notIcon}}, notIcon + ": not an icon file (no icon directory)"},
  };
  // Every case runs first into an empty folder, then over an existing library. The folder listing
  // must not change, and the old file must keep its bytes.
  for (bool existing : {false, true}) {
    if (existing) Write("Language.dll", "the old library");
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (existing ? ", over an old library" : ""));
      ToolStatus st = MakeLangLibraryFile(c.table, c.icons, PeMachine::kX86, out);
      EXPECT_FALSE(st.ok);
      EXPECT_EQ(st.message, c.message);
      std::vector<std::string> want = {"bad.txt", "good.txt", "x.ico"};
      if (existing) want.insert(want.begin(), "Language.dll");
      EXPECT_EQ(Listing(), want);
      if (existing) {
        Bytes old;
        ASSERT_TRUE(parvane::ReadWholeFile(out, &old).ok());
        EXPECT_EQ(std::string(old.begin(), old.end()), "the old library");
      }
    }
  }
}

}  // namespace
