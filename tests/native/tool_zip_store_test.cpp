// The stored ZIP archives of `parvane build`: read back with the extractor's own directory
// reader (every member's name, sizes, CRC against zlib's, data at its local header), fixed
// fields only (the same members give the same bytes), and the refusals.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "extractor/core/ZipDir.h"
#include "tools/parvane/ZipStore.h"

namespace parvane {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::vector<ZipMember> Members() {
  std::vector<uint8_t> binary(70000);
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return {{"SETUP.EXE", binary}, {"SETUP.ISS", Bytes("[Parvane]\r\nTitle=x\r\n")},
          {"empty.dat", {}}, {"Language.dll", Bytes("MZ")}};
}

TEST(ToolZipStore, ReadsBackWithTheExtractorsReader) {
  const std::vector<ZipMember> members = Members();
  std::vector<uint8_t> zip;
  ASSERT_TRUE(WriteStoredZip(members, &zip).ok);
  ASSERT_GE(zip.size(), 22u);
  sfx::Eocd eocd;
  ASSERT_TRUE(sfx::ReadEocd(zip.data() + zip.size() - 22, 22, &eocd));
  EXPECT_EQ(eocd.entries, members.size());
  EXPECT_EQ(eocd.disk_entries, members.size());
  EXPECT_EQ(eocd.this_disk, 0);
  EXPECT_EQ(eocd.cd_disk, 0);
  EXPECT_EQ(eocd.comment_length, 0);
  ASSERT_EQ(uint64_t{eocd.cd_offset} + eocd.cd_size, zip.size() - 22);

  sfx::CentralDirectoryWalk walk(zip.data() + eocd.cd_offset, eocd.cd_size);
  for (const ZipMember& m : members) {
    SCOPED_TRACE(m.name);
    sfx::CdEntry e;
    ASSERT_TRUE(walk.Read(&e));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.name), e.name_length), m.name);
    EXPECT_EQ(e.method, 0);
    EXPECT_FALSE(e.encrypted());
    EXPECT_FALSE(e.is_folder());
    EXPECT_EQ(e.compressed, m.data.size());
    EXPECT_EQ(e.uncompressed, m.data.size());
    EXPECT_EQ(e.crc, crc32(0, m.data.data(), static_cast<uInt>(m.data.size())));
    sfx::EntryData d;
    ASSERT_TRUE(sfx::LocateEntryData(zip.data(), eocd.cd_offset, e, true, &d));
    ASSERT_LE(uint64_t{d.offset} + m.data.size(), eocd.cd_offset);
    EXPECT_TRUE(std::equal(m.data.begin(), m.data.end(), zip.begin() + d.offset));
    // The local header repeats the central record's fields.
    EXPECT_EQ(std::memcmp(zip.data() + e.local_offset + 4, zip.data() + eocd.cd_offset + walk.position() + 6, 26), 0);
    walk.Advance(e);
  }
  EXPECT_EQ(walk.position(), eocd.cd_size);
}

TEST(ToolZipStore, SameMembersSameBytesWithoutATimeStamp) {
  std::vector<uint8_t> a, b;
  ASSERT_TRUE(WriteStoredZip(Members(), &a).ok);
  ASSERT_TRUE(WriteStoredZip(Members(), &b).ok);
  EXPECT_EQ(a, b);
  sfx::Eocd eocd;
  ASSERT_TRUE(sfx::ReadEocd(a.data() + a.size() - 22, 22, &eocd));
  sfx::CentralDirectoryWalk walk(a.data() + eocd.cd_offset, eocd.cd_size);
  sfx::CdEntry e;
  ASSERT_TRUE(walk.Read(&e));
  EXPECT_EQ(e.dos_date, (1 << 5) | 1);  // 1980-01-01
  EXPECT_EQ(e.dos_time, 0);

  std::vector<uint8_t> none;
  ASSERT_TRUE(WriteStoredZip({}, &none).ok);
  EXPECT_EQ(none.size(), 22u);
}

TEST(ToolZipStore, RefusesNamesThatAreNotPlain) {
  for (const char* name : {"", ".", "..", "a/b", "a\\b", "C:x", "tab\there", "\xC4\x8D.txt"}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> zip;
    const ToolStatus st = WriteStoredZip({{name, Bytes("x")}}, &zip);
    EXPECT_FALSE(st.ok);
    EXPECT_NE(st.message.find("plain"), std::string::npos);
  }
}

}  // namespace
}  // namespace parvane
