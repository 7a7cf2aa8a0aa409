// parvane sfx create --volumes: the archive split into a spanned ZIP read back the way the
// extractor reads it (directory gathered across volumes from the end record's copy, each
// entry found on its disk and read on across volume ends) for many volume sizes; headers
// and records that must lie whole on one volume; the names of the volume files; refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "extractor/core/SfxHeader.h"
#include "extractor/core/ZipDir.h"
#include "tools/parvane/Bytes.h"
#include "tools/parvane/SfxBuild.h"
#include "tools/parvane/VolumeSplit.h"

namespace parvane {
namespace {

using Bytes = std::vector<uint8_t>;

struct TestEntry {
  std::string name;
  Bytes data;           // as stored (the splitter does not look inside)
  Bytes extra;
  std::string comment;
  bool descriptor = false;  // a data descriptor (with its signature) follows the data
};

void Add16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Add32(Bytes& b, uint32_t v) {
  Add16(b, v & 0xFFFF);
  Add16(b, v >> 16);
}
void AddBytes(Bytes& b, const void* p, size_t n) {
  const uint8_t* q = static_cast<const uint8_t*>(p);
  b.insert(b.end(), q, q + n);
}

// A ZIP archive of stored entries, field by field; `lead` bytes of something else first.
Bytes MakeZip(const std::vector<TestEntry>& entries, const std::string& comment = "", size_t lead = 0) {
  Bytes z(lead, 'L');
  std::vector<uint32_t> offsets;
  for (const TestEntry& e : entries) {
    offsets.push_back(static_cast<uint32_t>(z.size()));
    Add32(z, 0x04034B50);                       // local header signature
    Add16(z, 20);                               // version needed
    Add16(z, e.descriptor ? 8 : 0);             // flags
    Add16(z, 0);                                // method: stored
    Add16(z, 0x6000);                           // time
    Add16(z, 0x5A21);                           // date
    Add32(z, e.descriptor ? 0 : 0x12345678);    // CRC
    Add32(z, e.descriptor ? 0 : static_cast<uint32_t>(e.data.size()));
    Add32(z, e.descriptor ? 0 : static_cast<uint32_t>(e.data.size()));
    Add16(z, static_cast<uint32_t>(e.name.size()));
    Add16(z, static_cast<uint32_t>(e.extra.size()));
    AddBytes(z, e.name.data(), e.name.size());
    AddBytes(z, e.extra.data(), e.extra.size());
    AddBytes(z, e.data.data(), e.data.size());
    if (e.descriptor) {
      Add32(z, 0x08074B50);                     // descriptor signature
      Add32(z, 0x12345678);
      Add32(z, static_cast<uint32_t>(e.data.size()));
      Add32(z, static_cast<uint32_t>(e.data.size()));
    }
  }
  uint32_t cd = static_cast<uint32_t>(z.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const TestEntry& e = entries[i];
    Add32(z, 0x02014B50);                       // central record signature
    Add16(z, 0x0314);                           // made by
    Add16(z, 20);                               // version needed
    Add16(z, e.descriptor ? 8 : 0);             // flags
    Add16(z, 0);                                // method
    Add16(z, 0x6000);
    Add16(z, 0x5A21);
    Add32(z, 0x12345678);
    Add32(z, static_cast<uint32_t>(e.data.size()));
    Add32(z, static_cast<uint32_t>(e.data.size()));
    Add16(z, static_cast<uint32_t>(e.name.size()));
    Add16(z, static_cast<uint32_t>(e.extra.size()));
    Add16(z, static_cast<uint32_t>(e.comment.size()));
    Add16(z, 0);                                // disk
    Add16(z, 0);                                // internal attributes
    Add32(z, 0x20);                             // external attributes
    Add32(z, offsets[i]);                       // local header offset
    AddBytes(z, e.name.data(), e.name.size());
    AddBytes(z, e.extra.data(), e.extra.size());
    AddBytes(z, e.comment.data(), e.comment.size());
  }
  uint32_t cd_size = static_cast<uint32_t>(z.size()) - cd;
  Add32(z, 0x06054B50);                         // end record signature
  Add16(z, 0);                                  // this disk
  Add16(z, 0);                                  // directory's disk
  Add16(z, static_cast<uint32_t>(entries.size()));
  Add16(z, static_cast<uint32_t>(entries.size()));
  Add32(z, cd_size);
  Add32(z, cd);
  Add16(z, static_cast<uint32_t>(comment.size()));
  AddBytes(z, comment.data(), comment.size());
  return z;
}

Bytes Pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
  return b;
}

std::vector<TestEntry> SampleEntries() {
  std::vector<TestEntry> v;
  v.push_back({"readme.txt", Pattern(700, 1), {}, "", false});
  v.push_back({"empty.dat", {}, {}, "note", false});
  v.push_back({"data/big.bin", Pattern(5000, 2), Bytes(9, 0xEE), "", false});
  v.push_back({"streamed", Pattern(300, 3), {}, "", true});
  v.push_back({"folder/", {}, {}, "", false});
  v.push_back({"last.bin", Pattern(1234, 4), {}, "x", false});
  return v;
}

// Reads bytes [offset, offset + n) of the set starting on volume `disk`, running on at the
// start of each next volume as the extractor does. False when the set ends first.
bool ReadAcross(const VolumeSet& set, size_t disk, uint64_t offset, size_t n, Bytes* out) {
  out->clear();
  while (out->size() < n) {
    if (disk >= set.volumes.size()) return false;
    const Bytes& v = set.volumes[disk];
    if (offset < v.size()) {
      size_t take = std::min<uint64_t>(v.size() - offset, n - out->size());
      out->insert(out->end(), v.begin() + offset, v.begin() + offset + take);
    }
    ++disk;
    offset = 0;
  }
  return true;
}

// Checks a set against the archive it was made from: sizes, markers, end record and its
// copy, the directory gathered across volumes, every local header whole on its volume with
// the original bytes, and every entry's data (and descriptor) read on across volumes.
void CheckSet(const Bytes& zip, const std::vector<TestEntry>& entries, const std::vector<uint64_t>& sizes,
              const VolumeSet& set, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_FALSE(set.volumes.empty());
  for (size_t i = 0; i < set.volumes.size(); ++i) {
    EXPECT_LE(set.volumes[i].size(), sizes[std::min(i, sizes.size() - 1)]) << "volume " << i + 1;
    EXPECT_FALSE(set.volumes[i].empty()) << "volume " << i + 1;
  }
  const uint8_t marker_many[4] = {'P', 'K', 7, 8}, marker_one[4] = {'P', 'K', '0', '0'};
  EXPECT_EQ(std::memcmp(set.volumes[0].data(), set.volumes.size() > 1 ? marker_many : marker_one, 4), 0);

  // The end record: at the end of the last volume, and its copy goes behind the header.
  const Bytes& last = set.volumes.back();
  ASSERT_GE(last.size(), set.end_record.size());
  EXPECT_TRUE(std::equal(set.end_record.begin(), set.end_record.end(), last.end() - set.end_record.size()));
  sfx::Eocd e;
  ASSERT_TRUE(sfx::ReadEocd(set.end_record.data(), set.end_record.size(), &e));
  EXPECT_EQ(Get32(set.end_record.data()), 0x06054B50u);
  EXPECT_EQ(e.this_disk, set.volumes.size() - 1);
  EXPECT_EQ(e.entries, entries.size());
  const size_t original_at = zip.size() - set.end_record.size();
  sfx::Eocd original;
  ASSERT_TRUE(sfx::ReadEocd(&zip[original_at], set.end_record.size(), &original));
  EXPECT_EQ(e.cd_size, original.cd_size);
  EXPECT_EQ(Bytes(set.end_record.begin() + 20, set.end_record.end()),
            Bytes(zip.end() - (set.end_record.size() - 20), zip.end()));  // comment kept

  Bytes cd;
  ASSERT_TRUE(ReadAcross(set, e.cd_disk, e.cd_offset, e.cd_size, &cd));
  sfx::CentralDirectoryWalk walk(cd.data(), static_cast<uint32_t>(cd.size()));
  size_t on_last = 0;
  uint64_t record_disk = e.cd_disk, record_offset = e.cd_offset;
  for (size_t i = 0; i < entries.size(); ++i) {
    sfx::CdEntry c;
    ASSERT_TRUE(walk.Read(&c)) << i;
    const TestEntry& t = entries[i];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.name), c.name_length), t.name);
    // The record lies whole on one volume.
    while (record_offset >= set.volumes[record_disk].size()) {
      record_offset -= set.volumes[record_disk].size();
      ++record_disk;
    }
    EXPECT_LE(record_offset + c.record_size, set.volumes[record_disk].size()) << t.name;
    if (record_disk == set.volumes.size() - 1) ++on_last;
    record_offset += c.record_size;
    // The local header lies whole on its volume, unchanged.
    ASSERT_LT(c.disk, set.volumes.size()) << t.name;
    const Bytes& v = set.volumes[c.disk];
    size_t header = 30 + t.name.size() + t.extra.size();
    ASSERT_LE(c.local_offset + header, v.size()) << t.name;
    EXPECT_EQ(Get32(&v[c.local_offset]), 0x04034B50u) << t.name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&v[c.local_offset + 30]), t.name.size()), t.name);
    // The data (and the descriptor behind it) runs on across volumes.
    Bytes want = t.data;
    if (t.descriptor) {
      Bytes d = {0x50, 0x4B, 7, 8};
      Add32(d, 0x12345678);
      Add32(d, static_cast<uint32_t>(t.data.size()));
      Add32(d, static_cast<uint32_t>(t.data.size()));
      want.insert(want.end(), d.begin(), d.end());
    }
    Bytes got;
    ASSERT_TRUE(ReadAcross(set, c.disk, c.local_offset + header, want.size(), &got)) << t.name;
    EXPECT_EQ(got, want) << t.name;
    walk.Advance(c);
  }
  EXPECT_EQ(walk.position(), e.cd_size);
  EXPECT_EQ(e.disk_entries, on_last);
  // Every byte of the set is accounted for: marker, entries, directory, end record (the
  // archives here have nothing in front of their first entry).
  size_t total = 0;
  for (const Bytes& v : set.volumes) total += v.size();
  EXPECT_EQ(total, 4 + zip.size());
}

TEST(ToolVolumes, SplitsReadBackAcrossVolumeSizes) {
  const std::vector<TestEntry> entries = SampleEntries();
  const Bytes zip = MakeZip(entries, "set comment");
  const std::vector<std::vector<uint64_t>> size_sets = {
      {1 << 20},          // one volume
      {4000},             // a few even volumes
      {1000},
      {137},              // many: headers and records move to fresh volumes
      {97},               // just above the longest header or record
      {250, 3000},        // a small first volume, then larger ones
      {4 + 40 + 5, 80},   // the first volume ends inside the first entry's data
      {4 + 40, 120},      // the first volume ends right behind a local header
      {9000, 6000, 60000},
  };
  for (const auto& sizes : size_sets) {
    VolumeSet set;
    SfxStatus st = SplitVolumes(zip, sizes, &set);
    std::string what = "sizes from " + std::to_string(sizes[0]);
    ASSERT_TRUE(st.ok()) << what << ": " << st.error;
    CheckSet(zip, entries, sizes, set, what);
    // The same input gives the same bytes.
    VolumeSet again;
    ASSERT_TRUE(SplitVolumes(zip, sizes, &again).ok());
    EXPECT_EQ(again.volumes, set.volumes) << what;
    EXPECT_EQ(again.end_record, set.end_record) << what;
  }
}

// Any place a volume can end, from inside the marker's volume to beyond the archive.
TEST(ToolVolumes, EveryFirstVolumeSize) {
  const std::vector<TestEntry> entries = {{"a.bin", Pattern(150, 5), {}, "", false},
                                          {"b.bin", Pattern(90, 6), {}, "", true}};
  const Bytes zip = MakeZip(entries);
  for (uint64_t first = 4; first < zip.size() + 10; ++first) {
    std::vector<uint64_t> sizes = {first, 200};
    VolumeSet set;
    SfxStatus st = SplitVolumes(zip, sizes, &set);
    ASSERT_TRUE(st.ok()) << first << ": " << st.error;
    CheckSet(zip, entries, sizes, set, "first volume of " + std::to_string(first));
  }
}

TEST(ToolVolumes, EmptyArchiveAndLeadingBytes) {
  VolumeSet set;
  ASSERT_TRUE(SplitVolumes(MakeZip({}), {100}, &set).ok());
  ASSERT_EQ(set.volumes.size(), 1u);
  EXPECT_EQ(set.volumes[0].size(), 4u + 22u);
  // Bytes in front of the first entry (a self-extracting archive's stub) are not carried.
  const std::vector<TestEntry> entries = SampleEntries();
  Bytes zip = MakeZip(entries, "", 0);
  Bytes with_lead = MakeZip(entries, "", 333);
  VolumeSet a, b;
  ASSERT_TRUE(SplitVolumes(zip, {500}, &a).ok());
  ASSERT_TRUE(SplitVolumes(with_lead, {500}, &b).ok());
  EXPECT_EQ(a.volumes, b.volumes);
}

TEST(ToolVolumes, RefusesWhatCannotBeSplit) {
  const std::vector<TestEntry> entries = SampleEntries();
  struct Case {
    const char* what;
    std::vector<uint64_t> sizes;
    void (*damage)(Bytes& zip);
    const char* error_part;
  };
  const Case cases[] = {
      {"no size", {}, nullptr, "no volume size"},
      {"a zero size", {100, 0}, nullptr, "1 byte to 4 GiB"},
      {"a size of 4 GiB", {0x100000000ull}, nullptr, "1 byte to 4 GiB"},
      {"no room for the marker", {3}, nullptr, "spanning marker"},
      {"no room for a local header", {45}, nullptr, "local header of \"data/big.bin\""},
      {"no room for a record", {60}, nullptr, "central directory record of \"data/big.bin\""},
      {"not a zip", {1000}, [](Bytes& z) { z.assign(50, 'x'); }, "not a ZIP"},
      {"several disks", {1000}, [](Bytes& z) { Put16(z, z.size() - 22 + 4, 1); }, "several disks"},
      {"a local header elsewhere", {1000}, [](Bytes& z) { z[0] = 'X'; }, "local header of \"readme.txt\""},
      {"a damaged record", {1000},
       [](Bytes& z) {
         uint32_t cd = Get32(&z[z.size() - 22 + 16]);
         z[cd] = 'X';
       },
       "record 1 is damaged"},
  };
  for (const Case& c : cases) {
    Bytes zip = MakeZip(entries);
    if (c.damage) c.damage(zip);
    VolumeSet set;
    SfxStatus st = SplitVolumes(zip, c.sizes, &set);
    EXPECT_FALSE(st.ok()) << c.what;
    EXPECT_NE(st.error.find(c.error_part), std::string::npos) << c.what << ": " << st.error;
    EXPECT_TRUE(set.volumes.empty()) << c.what;
  }
  // The end record with its comment must fit one volume too.
  Bytes zip = MakeZip(entries, std::string(100, 'c'));
  VolumeSet set;
  SfxStatus st = SplitVolumes(zip, {4 + zip.size() - 122, 50}, &set);
  EXPECT_FALSE(st.ok());
  EXPECT_NE(st.error.find("end record"), std::string::npos) << st.error;
}

TEST(ToolVolumes, TooManyVolumes) {
  // 65535 volumes would need disk number 0xFFFF, which means ZIP64.
  const std::vector<TestEntry> entries = {{"x", Pattern(65535 * 10, 7), {}, "", false}};
  VolumeSet set;
  SfxStatus st = SplitVolumes(MakeZip(entries), {40, 10}, &set);
  EXPECT_FALSE(st.ok());
  EXPECT_NE(st.error.find("more than 65534 volumes"), std::string::npos) << st.error;
}

TEST(ToolVolumes, VolumeSizes) {
  const struct {
    const char* text;
    bool ok;
    uint64_t size;
  } cases[] = {
      {"1457664", true, 1457664}, {"1440k", true, 1474560}, {"2M", true, 2097152},
      {"0x400", true, 1024},      {"1K", true, 1024},       {"4194303k", true, 4294966272ull},
      {"0", false, 0},            {"", false, 0},           {"-5", false, 0},
      {"4096M", false, 0},        {"12x", false, 0},        {"k", false, 0},
      {"4294967296", false, 0},   {" 5", false, 0},
  };
  for (const auto& c : cases) {
    uint64_t size = 0;
    EXPECT_EQ(ParseVolumeSize(c.text, &size), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(size, c.size) << c.text;
    }
  }
}

TEST(ToolVolumes, VolumeFileNames) {
  namespace fs = std::filesystem;
  const struct {
    const char* name;
    bool numbered;
    std::vector<std::string> want;  // relative to the output's folder
  } cases[] = {
      {"data.zip", true, {"data01.zip", "data02.zip", "data03.zip"}},
      {"data01.zip", true, {"data01.zip", "data02.zip", "data03.zip"}},
      {"disk7", true, {"disk01", "disk02", "disk03"}},
      {"data.zip", false, {"disk1/data.zip", "disk2/data.zip", "disk3/data.zip"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> paths;
    SfxStatus st = VolumeFilePaths("out/set/setup.exe", c.name, c.numbered, 3, &paths);
    ASSERT_TRUE(st.ok()) << c.name << ": " << st.error;
    ASSERT_EQ(paths.size(), c.want.size());
    for (size_t i = 0; i < paths.size(); ++i)
      EXPECT_EQ(fs::path(paths[i]), fs::path("out/set") / c.want[i]) << c.name;
  }
  const struct {
    const char* name;
    bool numbered;
  } refused[] = {
      {"", false},           {"..", false},        {"sub/data.zip", false}, {"a\\b.zip", true},
      {"C:data.zip", true},  {"da\"ta.zip", false}, {"100%.zip", true},     {"007.zip", true},
  };
  for (const auto& r : refused) {
    std::vector<std::string> paths;
    EXPECT_FALSE(VolumeFilePaths("o.exe", r.name, r.numbered, 2, &paths).ok()) << r.name;
  }
  // Digits alone are fine when no number replaces them.
  std::vector<std::string> paths;
  EXPECT_TRUE(VolumeFilePaths("o.exe", "007.zip", false, 2, &paths).ok());
}

// The program file of a volume set carries the header with the volume flag and a copy of
// the last volume's end record, nothing else of the archive.
TEST(ToolVolumes, ProgramFileCarriesTheEndRecord) {
  Bytes stub(0x400, 0);
  stub[0] = 'M';
  stub[1] = 'Z';
  Put32(stub, 0x3C, 0x80);
  std::memcpy(&stub[0x80], "PE\0\0", 4);
  Put16(stub, 0x86, 1);
  Put16(stub, 0x94, 240);
  Put16(stub, 0x98, 0x20B);
  Put32(stub, 0x98 + 60, 0x200);
  Put32(stub, 0x98 + 240 + 16, 0x200);
  SfxSettings s;
  s.archive_name = "data.zip";
  s.flags = sfx::kBaseTemp | sfx::kFlagNumbered;
  Bytes out;
  VolumeSet set;
  ASSERT_TRUE(BuildSfxVolumes(stub, MakeZip(SampleEntries()), s, {1000}, &out, &set).ok());
  sfx::SfxHeader h;
  ASSERT_EQ(sfx::ReadSfxHeader(out.data(), static_cast<uint32_t>(out.size()), &h), 0);
  EXPECT_EQ(h.flags, sfx::kBaseTemp | sfx::kFlagNumbered | sfx::kFlagVolumes);
  EXPECT_EQ(h.eocd_offset, 0u);
  EXPECT_STREQ(h.String(sfx::kStrArchiveName), "data.zip");
  EXPECT_EQ(Bytes(out.begin() + h.archive_start(), out.end()), set.end_record);
  EXPECT_GT(set.volumes.size(), 5u);
}

}  // namespace
}  // namespace parvane
