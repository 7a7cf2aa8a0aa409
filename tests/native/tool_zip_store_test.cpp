// The ZIP archives of `parvane build`, stored and with Deflate: read back with the extractor's
// own directory reader (every member's name, method, sizes, CRC against zlib's, data at its
// local header, inflated by zlib where compressed; only members that shrink are compressed),
// fixed fields only (the same members give the same bytes), and the refusals.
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

// Copies the string's bytes as they are, with no terminator, so a text member's size is its
// character count.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A mix of members that covers each branch checked below: a long patterned binary that Deflate
// shrinks, short texts, an empty member, pseudo-random noise that does not shrink, 100000 zeros,
// and the same zeros marked stored, which must stay method 0 even when the archive is deflated.
std::vector<ZipMember> Members() {
  std::vector<uint8_t> binary(70000);
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<uint8_t>(i * 7 + i / 251);
  std::vector<uint8_t> noise(5000);
  uint32_t x = 12345;
  // Each noise byte is the top byte of a 32-bit linear congruential state, so the data has no
  // repeats for Deflate to use; the test expects noise.bin to stay stored.
  for (uint8_t& b : noise) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  return {{"SETUP.EXE", binary}, {"SETUP.ISS", Bytes("[Parvane]\r\nTitle=x\r\n")},
          {"empty.dat", {}}, {"Language.dll", Bytes("MZ")}, {"noise.bin", noise},
          {"zeros.bin", std::vector<uint8_t>(100000, 0)},
          {"kept.bin", std::vector<uint8_t>(100000, 0), /*stored=*/true}};
}

// data compressed with raw Deflate, inflated by zlib.
std::vector<uint8_t> Inflated(const uint8_t* data, size_t size, size_t expected) {
  // The output is sized to exactly the expected length, so a single Z_FINISH call can end the
  // stream; negative window bits tell zlib to read raw Deflate with no zlib header or trailer. The
  // total_in check also fails if compressed bytes are left over after the end of the stream.
  std::vector<uint8_t> out(expected);
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(z.total_out, expected);
  EXPECT_EQ(z.total_in, size);
  inflateEnd(&z);
  return out;
}

// The parameter is the deflate flag passed to WriteZip, and the Bool instantiation below runs
// every test once stored and once deflated.
class ToolZipWrite : public ::testing::TestWithParam<bool> {};

TEST_P(ToolZipWrite, ReadsBackWithTheExtractorsReader) {
  const bool deflate = GetParam();
  const std::vector<ZipMember> members = Members();
  std::vector<uint8_t> zip;
  ASSERT_TRUE(WriteZip(members, deflate, &zip).ok);
  // 22 bytes is the end-of-central-directory record with no comment, and it is read from the
  // archive's last 22 bytes, which holds only because the comment length is expected to be 0.
  ASSERT_GE(zip.size(), 22u);
  sfx::Eocd eocd;
  ASSERT_TRUE(sfx::ReadEocd(zip.data() + zip.size() - 22, 22, &eocd));
  EXPECT_EQ(eocd.entries, members.size());
  EXPECT_EQ(eocd.disk_entries, members.size());
  EXPECT_EQ(eocd.this_disk, 0);
  EXPECT_EQ(eocd.cd_disk, 0);
  EXPECT_EQ(eocd.comment_length, 0);
  // The central directory must end exactly where that record starts, with no gap or extra bytes in
  // between.
  ASSERT_EQ(uint64_t{eocd.cd_offset} + eocd.cd_size, zip.size() - 22);

  // The walk reads records in archive order, and the loop pairs them with members in input order,
  // so the writer must keep the order it was given.
  sfx::CentralDirectoryWalk walk(zip.data() + eocd.cd_offset, eocd.cd_size);
  for (const ZipMember& m : members) {
    SCOPED_TRACE(m.name);
    sfx::CdEntry e;
    ASSERT_TRUE(walk.Read(&e));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.name), e.name_length), m.name);
    EXPECT_FALSE(e.encrypted());
    EXPECT_FALSE(e.is_folder());
    EXPECT_EQ(e.uncompressed, m.data.size());
    EXPECT_EQ(e.crc, crc32(0, m.data.data(), static_cast<uInt>(m.data.size())));
    sfx::EntryData d;
    ASSERT_TRUE(sfx::LocateEntryData(zip.data(), eocd.cd_offset, e, true, &d));
    // Each member's data, after its local header, must end before the central directory starts.
    ASSERT_LE(uint64_t{d.offset} + e.compressed, eocd.cd_offset);
    // Method 0 is expected when the archive is not deflated, when the member is marked stored, for
    // noise that does not shrink, and for members under 3 bytes, such as empty.dat and the 2-byte
    // Language.dll.
    if (!deflate || m.stored || m.name == "noise.bin" || m.data.size() < 3) {
      EXPECT_EQ(e.method, 0);
    }
    if (deflate && (m.name == "zeros.bin" || m.name == "SETUP.EXE")) {
      EXPECT_EQ(e.method, 8);
    }
    if (e.method == 0) {
      EXPECT_EQ(e.compressed, m.data.size());
      EXPECT_TRUE(std::equal(m.data.begin(), m.data.end(), zip.begin() + d.offset));
    } else {
      ASSERT_EQ(e.method, 8);
      EXPECT_LT(e.compressed, m.data.size());  // only what shrinks
      EXPECT_EQ(Inflated(zip.data() + d.offset, e.compressed, m.data.size()), m.data);
    }
    // The local header repeats the central record's fields.
    EXPECT_EQ(std::memcmp(zip.data() + e.local_offset + 4, zip.data() + eocd.cd_offset + walk.position() + 6, 26), 0);
    walk.Advance(e);
  }
  // All records are consumed, with nothing left over in the central directory.
  EXPECT_EQ(walk.position(), eocd.cd_size);
}

TEST_P(ToolZipWrite, SameMembersSameBytesWithoutATimeStamp) {
  std::vector<uint8_t> a, b;
  // Two writes of the same members must give the same bytes, so nothing such as the current time
  // may enter the archive.
  ASSERT_TRUE(WriteZip(Members(), GetParam(), &a).ok);
  ASSERT_TRUE(WriteZip(Members(), GetParam(), &b).ok);
  EXPECT_EQ(a, b);
  sfx::Eocd eocd;
  ASSERT_TRUE(sfx::ReadEocd(a.data() + a.size() - 22, 22, &eocd));
  sfx::CentralDirectoryWalk walk(a.data() + eocd.cd_offset, eocd.cd_size);
  sfx::CdEntry e;
  ASSERT_TRUE(walk.Read(&e));
  // In DOS date format, day 1 sits in the low 5 bits and month 1 starts at bit 5, with year offset
  // 0.
  EXPECT_EQ(e.dos_date, (1 << 5) | 1);  // 1980-01-01
  EXPECT_EQ(e.dos_time, 0);

  std::vector<uint8_t> none;
  // An empty member list still gives a valid archive, made of only the 22-byte end record.
  ASSERT_TRUE(WriteZip({}, GetParam(), &none).ok);
  EXPECT_EQ(none.size(), 22u);
}

INSTANTIATE_TEST_SUITE_P(StoredAndDeflated, ToolZipWrite, ::testing::Bool());

TEST(ToolZipStore, RefusesNamesThatAreNotPlain) {
  // Each name is refused: empty, dot names, either path separator, a drive colon, a tab, and bytes
  // outside ASCII.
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
