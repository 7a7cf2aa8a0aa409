// The header behind the image (PE32 and PE32+ stubs), the end-of-central-directory record,
// the central directory walk and the local header lookup, over hand-made and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "extractor/core/SfxHeader.h"
#include "extractor/core/ZipDir.h"

namespace sfx {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low 16 bits of v little-endian, low byte first; higher bits are dropped by the casts,
// so Put16(b, 0, 0x1234) gives b[0] = 0x34, b[1] = 0x12. Nothing is bounds-checked, so at + 1 must
// lie inside b.
void Put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Two Put16 calls, low half first, so 0x04034B50 lands as the bytes 50 4B 03 04, the order the
// readers expect.
void Put32(Bytes& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}
// Grows the buffer by two zero bytes and fills them, so successive Add calls lay fields out in
// call order.
void Add16(Bytes& b, uint32_t v) {
  b.resize(b.size() + 2);
  Put16(b, b.size() - 2, v);
}
void Add32(Bytes& b, uint32_t v) {
  b.resize(b.size() + 4);
  Put32(b, b.size() - 4, v);
}
// Appends the bytes without a terminator; callers push their own zero where a string must end.
void AddText(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// A minimal PE image: headers of 0x200 bytes and two sections of 0x200 and 0x400 bytes.
Bytes Stub(bool plus) {
  // 0x800 = 0x200 of headers + 0x200 + 0x400 of sections, the image end the tests expect, which is
  // where Sfx appends the header; every byte not written below stays zero.
  Bytes b(0x800, 0);
  b[0] = 'M';
  b[1] = 'Z';
  // Points at 0x80, where the PE signature is copied next.
  Put32(b, 0x3C, 0x80);                         // e_lfanew
  std::memcpy(&b[0x80], "PE\0\0", 4);
  Put16(b, 0x84, plus ? 0x8664 : 0x14C);        // machine
  Put16(b, 0x86, 2);                            // sections
  // The section table follows the optional header, so its position depends on this size: 0x98 +
  // 224 = 0x178 for PE32, 0x98 + 240 = 0x188 for PE32+.
  uint32_t opt_size = plus ? 240 : 224;
  Put16(b, 0x94, opt_size);                     // SizeOfOptionalHeader
  // The optional header follows the 4-byte signature and the 20-byte file header: 0x80 + 4 + 20 =
  // 0x98, just as machine sits at 0x84, the section count at 0x86 and SizeOfOptionalHeader at
  // 0x94.
  size_t opt = 0x98;
  Put16(b, opt, plus ? 0x20B : 0x10B);          // magic
  Put32(b, opt + 60, 0x200);                    // SizeOfHeaders
  size_t table = opt + opt_size;
  // Section headers are 40 bytes each, with SizeOfRawData at +16 in each.
  Put32(b, table + 16, 0x200);                  // section 1 SizeOfRawData
  Put32(b, table + 40 + 16, 0x400);             // section 2 SizeOfRawData
  return b;
}

// A stored-entry ZIP: one local header + data per entry, then the central directory.
struct Entry {
  std::string name;
  std::string data;
  // Copied into both the local and the central record, so a flag such as the data descriptor bit
  // is seen alike by both.
  uint16_t flags = 0;
  uint32_t attributes = 0x20;
};

// Offsets in the result, including *eocd_offset and the central records' local offsets, count from
// the ZIP's own first byte, not from the start of any file it is later appended to.
Bytes Zip(const std::vector<Entry>& entries, uint32_t* eocd_offset) {
  Bytes z;
  std::vector<uint32_t> offsets;
  for (const Entry& e : entries) {
    // Remembered so the central record of entry i can point back at its local header.
    offsets.push_back(static_cast<uint32_t>(z.size()));
    Add32(z, 0x04034B50);
    Add16(z, 10);                                // version needed
    Add16(z, e.flags);
    // Method 0 means stored, which is why both sizes below are the data length.
    Add16(z, 0);                                 // stored
    // The data-descriptor entry's check byte comes from this high byte (0xAB), the others' from
    // the CRC's high byte (0x12).
    Add16(z, 0xAB00);                            // time: high byte 0xAB
    Add16(z, 0x5021);                            // date
    Add32(z, 0x12345678);                        // crc
    Add32(z, static_cast<uint32_t>(e.data.size()));
    Add32(z, static_cast<uint32_t>(e.data.size()));
    Add16(z, static_cast<uint32_t>(e.name.size()));
    // Three extra bytes, so data starts at 30 + name + 3; for the name "n" that is offset 34.
    Add16(z, 3);                                 // extra length
    AddText(z, e.name);
    AddText(z, "xyz");
    AddText(z, e.data);
  }
  // Start of the central directory, written into the end record.
  uint32_t cd = static_cast<uint32_t>(z.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    Add32(z, kCentralSignature);
    // The walk test expects oem_name() to hold for entries made with this value.
    Add16(z, 0x0014);                            // made by: MS-DOS, 2.0
    Add16(z, 10);
    Add16(z, e.flags);
    Add16(z, 0);
    Add16(z, 0xAB00);
    Add16(z, 0x5021);
    Add32(z, 0x12345678);
    Add32(z, static_cast<uint32_t>(e.data.size()));
    Add32(z, static_cast<uint32_t>(e.data.size()));
    Add16(z, static_cast<uint32_t>(e.name.size()));
    // Two extra bytes and a one-byte comment make each central record 46 + name + 3 bytes, unlike
    // the local extra of 3; OverlappingEntries relies on this size.
    Add16(z, 2);                                 // extra
    Add16(z, 1);                                 // comment
    Add16(z, 0);                                 // disk
    Add16(z, 0);                                 // internal attributes
    Add32(z, e.attributes);
    Add32(z, offsets[i]);
    AddText(z, e.name);
    AddText(z, "ex");
    AddText(z, "c");
  }
  // Covers every central record, so a walk over exactly cd_size bytes ends before the end record.
  uint32_t cd_size = static_cast<uint32_t>(z.size()) - cd;
  *eocd_offset = static_cast<uint32_t>(z.size());
  // The end record: signature, two zero disk numbers, the entry count twice, directory size and
  // offset, and a zero comment length, 22 bytes in all.
  Add32(z, 0x06054B50);
  Add16(z, 0);
  Add16(z, 0);
  Add16(z, static_cast<uint32_t>(entries.size()));
  Add16(z, static_cast<uint32_t>(entries.size()));
  Add32(z, cd_size);
  Add32(z, cd);
  Add16(z, 0);
  return z;
}

// Header: fixed part, command, then the strings.
Bytes Header(uint32_t flags, uint32_t eocd_offset, const std::string& command,
             const std::string& title) {
  // The fixed part is zero-filled; the offsets written into it (4 total size, 6 flags, 10
  // end-record offset, 34 question style) are the ones ValidationMessages damages at 0x800 plus
  // the same offset.
  Bytes h(kHeaderFixedSize, 0);
  std::memcpy(&h[0], "KvTr", 4);
  Put32(h, 6, flags);
  Put32(h, 10, eocd_offset);
  // 1 when a command string is present, 0 otherwise.
  Put16(h, 18, command.empty() ? 0 : 1);
  Put32(h, 34, kNoQuestion);
  // The command follows the fixed part directly, NUL-terminated, and is what Command() returns.
  AddText(h, command);
  h.push_back(0);
  // Offset, from the header's start, of one lone zero byte that every unused string slot shares.
  uint32_t empty = static_cast<uint32_t>(h.size());
  h.push_back(0);
  uint32_t title_at = static_cast<uint32_t>(h.size());
  AddText(h, title);
  h.push_back(0);
  // Points every string slot from kStrDescription to kStrWaitProcess at the shared empty string;
  // 34 and 36 are skipped because the 32-bit question style written at 34 occupies bytes 34 to 37.
  for (uint32_t f = kStrDescription; f <= kStrWaitProcess; f += 2)
    if (f != 34 && f != 36) Put16(h, f, empty);
  Put16(h, kStrTitle, title_at);
  // Written last, once every string is appended, so the size at offset 4 covers the whole header.
  Put16(h, 4, static_cast<uint32_t>(h.size()));
  return h;
}

// Stub, header and ZIP back to back: the header starts at 0x800, and the end-record offset given
// to it is the one counted inside the ZIP bytes.
Bytes Sfx(bool plus, const std::vector<Entry>& entries) {
  Bytes f = Stub(plus);
  uint32_t eocd = 0;
  Bytes z = Zip(entries, &eocd);
  Bytes h = Header(0x1020, eocd, "setup.exe /q", "My title");
  f.insert(f.end(), h.begin(), h.end());
  f.insert(f.end(), z.begin(), z.end());
  return f;
}

TEST(ExtractorHeader, FindsHeaderBehindPe32AndPe32Plus) {
  for (bool plus : {false, true}) {
    Bytes f = Sfx(plus, {{"a.txt", "hello"}});
    uint32_t end = 0;
    ASSERT_EQ(FindImageEnd(f.data(), static_cast<uint32_t>(f.size()), &end), 0);
    // 0x200 + 0x200 + 0x400, the sum of SizeOfHeaders and both sections' raw sizes, for PE32 and
    // PE32+ alike.
    EXPECT_EQ(end, 0x800u);
    SfxHeader h;
    ASSERT_EQ(ReadSfxHeader(f.data(), static_cast<uint32_t>(f.size()), &h), 0);
    EXPECT_EQ(h.start, 0x800u);
    EXPECT_EQ(h.flags, 0x1020u);
    EXPECT_EQ(h.base_kind(), 0x1000u);
    EXPECT_STREQ(h.String(kStrTitle), "My title");
    // Description points at the shared empty string, not at a missing one.
    EXPECT_STREQ(h.String(kStrDescription), "");
    EXPECT_STREQ(h.Command(), "setup.exe /q");
    EXPECT_EQ(h.question_style, kNoQuestion);
  }
}

TEST(ExtractorHeader, ValidationMessages) {
  Bytes good = Sfx(false, {{"a.txt", "hello"}});
  struct Case {
    const char* what;
    int message;
    void (*damage)(Bytes&);
  };
  // Each entry names a damage and the message number ReadSfxHeader must return for it; offsets
  // from 0x800 are inside the header (0x804 total size, 0x806 flags, 0x80A end-record offset).
  const Case cases[] = {
      {"no MZ", 8, [](Bytes& b) { b[0] = 'X'; }},
      {"empty file", 8, [](Bytes& b) { b.clear(); }},
      {"PE offset outside", 9, [](Bytes& b) { Put32(b, 0x3C, 0xFFFFFFF0); }},
      {"no PE", 9, [](Bytes& b) { b[0x81] = 'X'; }},
      {"unknown optional magic", 9, [](Bytes& b) { Put16(b, 0x98, 0x107); }},
      {"stub only", 10, [](Bytes& b) { b.resize(0x800); }},
      {"cut header", 10, [](Bytes& b) { b.resize(0x800 + 43); }},
      {"section table outside", 10, [](Bytes& b) { Put16(b, 0x86, 0xFFFF); }},
      {"image end past the file", 10, [](Bytes& b) { Put32(b, 0x98 + 224 + 16, 0xFFFFFFFF); }},
      {"wrong magic", 11, [](Bytes& b) { b[0x800] = 'k'; }},
      {"header size past the file", 10, [](Bytes& b) { Put16(b, 0x804, 0x7FFF); }},
      {"negative header size", 10, [](Bytes& b) { Put16(b, 0x804, 0xFFF0); }},
      {"eocd past the file", 10, [](Bytes& b) { Put32(b, 0x80A, 0xFFFFFFF0); }},
      {"string outside", 10, [](Bytes& b) { Put16(b, 0x800 + kStrTitle, 0x7FFF); }},
      {"string before the file", 10, [](Bytes& b) { Put16(b, 0x800 + kStrAbout, 0x8000); }},
      {"unterminated string", 10,
       [](Bytes& b) {
         // Aims the title at the file's last byte, counted from the header's start, and then
         // overwrites that byte (the end record's final zero), so the string runs to the end of
         // the file without a terminator.
         Put16(b, 0x800 + kStrTitle, static_cast<uint32_t>(b.size() - 0x800 - 1));
         b.back() = 'x';
       }},
  };
  // Every case damages a fresh copy, so the damages never add up.
  for (const Case& c : cases) {
    Bytes b = good;
    c.damage(b);
    SfxHeader h;
    EXPECT_EQ(ReadSfxHeader(b.data(), static_cast<uint32_t>(b.size()), &h), c.message) << c.what;
  }
  // The volume flag needs no room for the record behind the header's offset.
  Bytes v = good;
  // Overwrites all the flags with kFlagVolumes alone, and with them the 0x1020 of the good header.
  Put32(v, 0x806, kFlagVolumes);
  Put32(v, 0x80A, 0xFFFFFFF0);
  SfxHeader h;
  EXPECT_EQ(ReadSfxHeader(v.data(), static_cast<uint32_t>(v.size()), &h), 0);
}

TEST(ExtractorHeader, EveryTruncationIsAnErrorNotACrash) {
  Bytes good = Sfx(true, {{"a.txt", "hello"}});
  // Covers every prefix from the empty file to one byte short; even cuts inside the ZIP, after the
  // whole header, must give an error.
  for (size_t n = 0; n < good.size(); ++n) {
    // Truncated copies live in their own exact-size heap blocks, so any over-read is caught.
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));
    SfxHeader h;
    int m = ReadSfxHeader(cut.data(), static_cast<uint32_t>(cut.size()), &h);
    EXPECT_NE(m, 0) << n;
  }
}

TEST(ExtractorHeader, RegistrySpecification) {
  Bytes f = Sfx(false, {{"a.txt", "x"}});
  // Put the base-folder value behind the ZIP: root key, key path, value name.
  uint32_t at = static_cast<uint32_t>(f.size()) - 0x800;
  Add32(f, 0x80000002);
  // The literal has 10 characters, so the 11 bytes include its terminator; "Dir" with 4 bytes
  // likewise.
  AddText(f, std::string("Software\\X", 11));
  AddText(f, std::string("Dir", 4));
  Put16(f, 0x800 + kStrBaseSpec, at);
  SfxHeader h;
  ASSERT_EQ(ReadSfxHeader(f.data(), static_cast<uint32_t>(f.size()), &h), 0);
  uint32_t root;
  const char* key;
  const char* value;
  ASSERT_TRUE(h.RegistrySpec(&root, &key, &value));
  EXPECT_EQ(root, 0x80000002u);
  EXPECT_STREQ(key, "Software\\X");
  EXPECT_STREQ(value, "Dir");
  // The file now ends in "Dir" without a zero: the header still reads, but RegistrySpec must
  // refuse the value name.
  f.pop_back();  // the value name loses its terminator
  ASSERT_EQ(ReadSfxHeader(f.data(), static_cast<uint32_t>(f.size()), &h), 0);
  EXPECT_FALSE(h.RegistrySpec(&root, &key, &value));
}

TEST(ExtractorZipDir, WalksEntriesAndFindsData) {
  uint32_t eocd_at = 0;
  // A folder with attributes 0x10, a stored file, and a data-descriptor entry with attributes 0.
  Bytes z = Zip({{"dir/", "", 0, 0x10}, {"dir/a.txt", "hello"}, {"b", "", kGpDataDescriptor, 0}},
                &eocd_at);
  Eocd eocd;
  // The record is handed over with every byte up to the end of the ZIP.
  ASSERT_TRUE(ReadEocd(z.data() + eocd_at, z.size() - eocd_at, &eocd));
  EXPECT_EQ(eocd.entries, 3);
  CentralDirectoryWalk walk(z.data() + eocd.cd_offset, eocd.cd_size);
  CdEntry e;
  ASSERT_TRUE(walk.Read(&e));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.name), e.name_length), "dir/");
  EXPECT_TRUE(e.is_folder());
  EXPECT_TRUE(e.oem_name());
  // Steps over the fixed part, the name, the extra field and the comment of the entry just read.
  walk.Advance(e);
  ASSERT_TRUE(walk.Read(&e));
  EXPECT_FALSE(e.is_folder());
  EXPECT_EQ(e.compressed, 5u);
  EntryData d;
  // true demands that all the data lie inside the given size; LocalHeaderBounds shows false
  // letting it run past.
  ASSERT_TRUE(LocateEntryData(z.data(), static_cast<uint32_t>(z.size()), e, true, &d));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(z.data() + d.offset), 5), "hello");
  // The CRC written by Zip is 0x12345678.
  EXPECT_EQ(d.check_byte, 0x12);  // the CRC's high byte
  walk.Advance(e);
  ASSERT_TRUE(walk.Read(&e));
  ASSERT_TRUE(LocateEntryData(z.data(), static_cast<uint32_t>(z.size()), e, true, &d));
  EXPECT_EQ(d.check_byte, 0xAB);  // data descriptor: the local time's high byte
  walk.Advance(e);
  EXPECT_FALSE(walk.Read(&e));    // the record behind the directory is no entry
}

// Each case cuts or damages the directory and expects Read to fail; a cd_size of 0 means the true
// directory size.
TEST(ExtractorZipDir, DamagedDirectories) {
  uint32_t eocd_at = 0;
  const Bytes good = Zip({{"name.txt", "data"}}, &eocd_at);
  Eocd eocd;
  ASSERT_TRUE(ReadEocd(good.data() + eocd_at, good.size() - eocd_at, &eocd));
  const uint32_t cd = eocd.cd_offset;
  struct Case {
    const char* what;
    uint32_t cd_size;
    void (*damage)(Bytes&, uint32_t cd);
  };
  const Case cases[] = {
      {"wrong signature", 0, [](Bytes& b, uint32_t c) { b[c] = 'X'; }},
      {"fixed part cut", 45, [](Bytes&, uint32_t) {}},
      {"name leaves the directory", 50, [](Bytes&, uint32_t) {}},
      {"huge name length", 0, [](Bytes& b, uint32_t c) { Put16(b, c + 28, 0xFFFF); }},
      {"empty directory", 1, [](Bytes&, uint32_t) {}},
  };
  for (const Case& c : cases) {
    Bytes b = good;
    c.damage(b, cd);
    uint32_t size = c.cd_size ? c.cd_size : eocd.cd_size;
    // The directory is copied into a block of exactly its size, so any read past it leaves the
    // block.
    std::vector<uint8_t> dir(b.begin() + cd, b.begin() + cd + size);
    CentralDirectoryWalk walk(dir.data(), static_cast<uint32_t>(dir.size()));
    CdEntry e;
    EXPECT_FALSE(walk.Read(&e)) << c.what;
  }
  // One byte short of the 22-byte end record.
  EXPECT_FALSE(ReadEocd(good.data(), 21, &eocd));
}

TEST(ExtractorZipDir, LocalHeaderBounds) {
  uint32_t eocd_at = 0;
  Bytes z = Zip({{"n", "0123456789"}}, &eocd_at);
  Eocd eocd;
  ASSERT_TRUE(ReadEocd(z.data() + eocd_at, z.size() - eocd_at, &eocd));
  CentralDirectoryWalk walk(z.data() + eocd.cd_offset, eocd.cd_size);
  CdEntry e;
  ASSERT_TRUE(walk.Read(&e));
  EntryData d;
  // Data ends at 30 + 1 + 3 + 10 = 44 bytes.
  EXPECT_TRUE(LocateEntryData(z.data(), 44, e, true, &d));
  // One byte short of the data's end.
  EXPECT_FALSE(LocateEntryData(z.data(), 43, e, true, &d));
  EXPECT_TRUE(LocateEntryData(z.data(), 43, e, false, &d));  // volumes: data may continue
  // 29 is less than the 30-byte fixed local header, which must fit even when the data may
  // continue.
  EXPECT_FALSE(LocateEntryData(z.data(), 29, e, false, &d));
  CdEntry distant = e;
  // Adding the 30-byte header to this offset wraps past 32 bits (0xFFFFFFF0 + 30 = 0x1_0000_000E);
  // the entry must still be rejected.
  distant.local_offset = 0xFFFFFFF0;
  EXPECT_FALSE(LocateEntryData(z.data(), static_cast<uint32_t>(z.size()), distant, true, &d));
  CdEntry big = e;
  // Data start 34 plus this size also wraps past 32 bits.
  big.compressed = 0xFFFFFFFF;
  EXPECT_FALSE(LocateEntryData(z.data(), static_cast<uint32_t>(z.size()), big, true, &d));
}

// The first entry of a hand-made archive, its local header at offset 0.
CdEntry FirstEntry(const Bytes& z, uint32_t eocd_at) {
  // EXPECT rather than ASSERT, since gtest's fatal assertions need a function returning void.
  Eocd eocd;
  EXPECT_TRUE(ReadEocd(z.data() + eocd_at, z.size() - eocd_at, &eocd));
  CentralDirectoryWalk walk(z.data() + eocd.cd_offset, eocd.cd_size);
  CdEntry e;
  EXPECT_TRUE(walk.Read(&e));
  return e;
}

TEST(ExtractorZipDir, LocalHeaderMustAgreeWithTheDirectory) {
  const struct {
    const char* what;
    uint16_t flags;           // of both records
    // Local header layout: flags at 6, method at 8, CRC at 14, sizes at 18 and 22, name length at
    // 26.
    size_t at;                // byte of the local header changed (the name is at 30)
    uint32_t value;
    int width;                // 1, 2 or 4 bytes
    bool accepted;
  } cases[] = {
      {"unchanged", 0, 0, 0x04034B50, 4, true},
      {"signature", 0, 0, 0x04034B51, 4, false},
      {"a name byte", 0, 30, 'N', 1, false},
      {"method", 0, 8, 8, 2, false},
      {"encryption flag", 0, 6, kGpEncrypted, 2, false},
      {"CRC", 0, 14, 0x12345679, 4, false},
      {"compressed size", 0, 18, 11, 4, false},
      {"uncompressed size", 0, 22, 0x7FFFFFFF, 4, false},
      {"name length", 0, 26, 2, 2, false},
      // With a data descriptor the local sizes and CRC may be anything (often 0).
      {"sizes behind a data descriptor", kGpDataDescriptor, 18, 0, 4, true},
      {"CRC behind a data descriptor", kGpDataDescriptor, 14, 0, 4, true},
      {"method behind a data descriptor", kGpDataDescriptor, 8, 8, 2, false},
  };
  // Each case rebuilds the archive, so one changed field never leaks into the next case.
  for (const auto& c : cases) {
    uint32_t eocd_at = 0;
    Bytes z = Zip({{"n", "0123456789", c.flags}}, &eocd_at);
    if (c.width == 1) z[c.at] = static_cast<uint8_t>(c.value);
    // A write to the flags field at 6 keeps the case's own flags set, so only the named bit
    // changes.
    if (c.width == 2) Put16(z, c.at, c.value | (c.at == 6 ? c.flags : 0));
    if (c.width == 4) Put32(z, c.at, c.value);
    CdEntry e = FirstEntry(z, eocd_at);
    EntryData d;
    EXPECT_EQ(LocateEntryData(z.data(), static_cast<uint32_t>(z.size()), e, true, &d), c.accepted)
        << c.what;
  }
}

TEST(ExtractorZipDir, StoredSizesMustAgree) {
  uint32_t eocd_at = 0;
  Bytes z = Zip({{"n", "0123456789"}}, &eocd_at);
  CdEntry e = FirstEntry(z, eocd_at);
  EntryData d;
  // The unchanged entry is accepted with the relaxed end check as well.
  ASSERT_TRUE(LocateEntryData(z.data(), static_cast<uint32_t>(z.size()), e, false, &d));
  // The directory claims more (or less) than is stored: both records say so alike.
  for (uint32_t declared : {0u, 9u, 11u, 0x7FFFFFFFu}) {
    CdEntry lying = e;
    lying.uncompressed = declared;
    Bytes copy = z;
    // Offset 22 is the local uncompressed size, so both records agree with each other and differ
    // only from the 10 stored bytes.
    Put32(copy, 22, declared);
    EXPECT_FALSE(LocateEntryData(copy.data(), static_cast<uint32_t>(copy.size()), lying, false, &d))
        << declared;
  }
  // Encrypted: 12 bytes more are stored than the contents.
  uint32_t at = 0;
  // 22 stored bytes are 10 bytes of contents plus 12, while the compressed size stays 22.
  Bytes enc = Zip({{"n", std::string(22, 'e'), kGpEncrypted}}, &at);
  CdEntry secret = FirstEntry(enc, at);
  secret.uncompressed = 10;
  Put32(enc, 22, 10);
  EXPECT_TRUE(LocateEntryData(enc.data(), static_cast<uint32_t>(enc.size()), secret, true, &d));
}

TEST(ExtractorZipDir, OverlappingEntries) {
  uint32_t eocd_at = 0;
  const Bytes good = Zip({{"a", "0123456789"}, {"b", "abc"}, {"c", ""}}, &eocd_at);
  Eocd eocd;
  ASSERT_TRUE(ReadEocd(good.data() + eocd_at, good.size() - eocd_at, &eocd));
  const uint32_t cd = eocd.cd_offset;
  // The first central record is 46 + name 1 + extra 2 + comment 1 = 50 bytes long; its successor's
  // local offset field is at +42.
  const uint32_t second = cd + 46 + 1 + 2 + 1;  // the second directory entry
  const struct {
    const char* what;
    uint32_t second_local;  // the second entry's local header offset
    bool overlap;
  } cases[] = {
      {"separate records", 0xFFFFFFFF, false},
      {"two entries share one local header", 0, true},
      {"a header inside another entry's data", 30 + 1 + 3 + 5, true},
      {"a header inside another's extra field", 31, true},
      {"a header outside the archive (reported later)", 0x7FFFFFF0, false},
  };
  // One span for each of the three entries that EntriesOverlap is told about.
  RecordSpan spans[3];
  for (const auto& c : cases) {
    Bytes b = good;
    // 0xFFFFFFFF marks the case that keeps the second entry's offset as built.
    if (c.second_local != 0xFFFFFFFF) Put32(b, second + 42, c.second_local);
    EXPECT_EQ(EntriesOverlap(b.data(), static_cast<uint32_t>(b.size()), b.data() + cd, eocd.cd_size,
                             eocd.entries, spans),
              c.overlap)
        << c.what;
  }
}

}  // namespace
}  // namespace sfx
