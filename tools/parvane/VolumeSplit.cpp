// Volume set splitter: see VolumeSplit.h. Offsets of the input archive are checked against
// the bytes there are ("size - offset < n"); sums are 64-bit.
#include "tools/parvane/VolumeSplit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "extractor/core/Paths.h"
#include "extractor/core/Volumes.h"
#include "extractor/core/ZipDir.h"
#include "tools/parvane/Bytes.h"
#include "tools/parvane/FileIo.h"

namespace parvane {
namespace {

// Every local header must start with this signature; a central directory offset that points
// anywhere else is refused.
constexpr uint32_t kLocalSignature = 0x04034B50;
// Written at offset 0 of volume 1 before any entry, so every volume-1 offset in the set counts
// these 4 bytes.
constexpr uint8_t kSpanMarker[4] = {'P', 'K', 7, 8};
// Overwrites the spanning marker when the whole set fits one volume; it has the same length, so no
// offset written into the records moves.
constexpr uint8_t kOneVolumeMarker[4] = {'P', 'K', '0', '0'};
// NewVolume stops the set from growing to this count, so each disk index written into a 16-bit
// field stays below 0xFFFF.
constexpr size_t kMaxVolumes = 0xFFFF;  // disk numbers are 16-bit; 0xFFFF would mean ZIP64

SfxStatus Fail(const std::string& message) { return SfxStatus{message}; }

// The volumes as they fill up.
class Writer {
 public:
  // sizes_ is held by reference, so the caller's vector must outlive the Writer; the set starts
  // with one empty volume, disk 0.
  explicit Writer(const std::vector<uint64_t>& sizes) : sizes_(sizes) { volumes_.emplace_back(); }

  // Volumes past the end of sizes reuse the last size: with sizes {100, 50}, volume 0 holds 100
  // bytes and volumes 1, 2, ... hold 50 each.
  uint64_t Capacity(size_t volume) const { return sizes_[std::min(volume, sizes_.size() - 1)]; }
  size_t Disk() const { return volumes_.size() - 1; }
  // Whole and Spread only append up to Room(), so a volume never grows past its capacity and this
  // subtraction never wraps.
  uint64_t Room() const { return Capacity(Disk()) - volumes_.back().size(); }

  // Puts bytes that must lie whole on one volume; *disk and *offset tell where they went.
  SfxStatus Whole(const uint8_t* p, size_t n, const std::string& what, size_t* disk, uint32_t* offset) {
    // Only a volume that already holds bytes is closed; an empty one is kept and the call fails
    // naming it. Example: a first volume of 3 bytes cannot take the 4-byte spanning marker.
    if (Room() < n) {
      if (!volumes_.back().empty()) {
        SfxStatus st = NewVolume();
        if (!st.ok()) return st;
      }
      if (Room() < n)
        return Fail("volume " + std::to_string(Disk() + 1) + " (" + std::to_string(Capacity(Disk())) +
                    " bytes) is too small for " + what + " (" + std::to_string(n) +
                    " bytes, which must lie whole on one volume)");
    }
    *disk = Disk();
    *offset = static_cast<uint32_t>(volumes_.back().size());
    // The offset taken above fits 32 bits because SplitVolumes allows no volume size above 4 GiB -
    // 1.
    volumes_.back().insert(volumes_.back().end(), p, p + n);
    return {};
  }

  // Puts bytes that may run on into the next volumes.
  SfxStatus Spread(const uint8_t* p, size_t n) {
    // A zero-length run opens no volume, and a volume left exactly full is only closed by the next
    // write. Example: 25 bytes with 10 bytes of room, and size 10 further on, go 10, 5 and 10 over
    // three volumes.
    while (n > 0) {
      if (Room() == 0) {
        SfxStatus st = NewVolume();
        if (!st.ok()) return st;
      }
      // Room() is at least 1 here, so each pass makes progress; the smaller of room and remaining
      // bytes always fits size_t.
      size_t take = static_cast<size_t>(std::min<uint64_t>(Room(), n));
      volumes_.back().insert(volumes_.back().end(), p, p + take);
      p += take;
      n -= take;
    }
    return {};
  }

  // Mutable so SplitVolumes can patch the end record in place and move the volumes out at the end.
  std::vector<std::vector<uint8_t>>& Volumes() { return volumes_; }

 private:
  // A refusal leaves the volumes as they were; the error travels out through Whole or Spread.
  SfxStatus NewVolume() {
    if (volumes_.size() >= kMaxVolumes)
      return Fail("the set would need more than " + std::to_string(kMaxVolumes - 1) + " volumes");
    volumes_.emplace_back();
    return {};
  }

  const std::vector<uint64_t>& sizes_;
  std::vector<std::vector<uint8_t>> volumes_;
};

// One entry: its record, local and end values come from the source archive, and disk and new_local
// from its place in the set.
struct Entry {
  uint32_t record = 0;       // offset of its central directory record in the directory
  uint32_t record_size = 0;
  uint32_t local = 0;        // offset of its local header in the archive
  uint32_t header_size = 0;  // local header with name and extra field
  uint32_t end = 0;          // end of its data (and data descriptor): the next entry's start
  std::string name;
  size_t disk = 0;           // where it went
  uint32_t new_local = 0;
};

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

// The set is emptied first and only filled at the very end, so any failure leaves it empty.
SfxStatus SplitVolumes(const std::vector<uint8_t>& zip, const std::vector<uint64_t>& sizes, VolumeSet* set) {
  set->volumes.clear();
  set->end_record.clear();
  if (sizes.empty()) return Fail("no volume size given");
  for (uint64_t s : sizes)
    if (s == 0 || s > 0xFFFFFFFFull) return Fail("a volume size must be 1 byte to 4 GiB - 1");
  uint32_t eocd_at = 0;
  SfxStatus st = FindEocd(zip, &eocd_at);
  if (!st.ok()) return st;
  sfx::Eocd eocd;
  // FindEocd must succeed first, because its offset is what lets ReadEocd find the directory's
  // place, size and count.
  sfx::ReadEocd(&zip[eocd_at], zip.size() - eocd_at, &eocd);

  // The entries, from the central directory; their local headers checked.
  std::vector<Entry> entries;
  sfx::CentralDirectoryWalk walk(zip.data() + eocd.cd_offset, eocd.cd_size);
  for (uint32_t i = 0; i < eocd.entries; ++i) {
    sfx::CdEntry e;
    // The record's length is checked against what is left of the directory, so the copy of the
    // record below never reads past the directory.
    if (!walk.Read(&e) || eocd.cd_size - walk.position() < e.record_size)
      return Fail("central directory record " + std::to_string(i + 1) + " is damaged");
    Entry x;
    // Taken before Advance, so it points at the record's own start.
    x.record = static_cast<uint32_t>(walk.position());
    x.record_size = e.record_size;
    x.local = e.local_offset;
    x.name.assign(reinterpret_cast<const char*>(e.name), e.name_length);
    walk.Advance(e);
    // Checked as differences from the directory start rather than as sums, so an offset near 4 GiB
    // cannot wrap; the fixed part must fit before the signature and length fields are read.
    if (x.local > eocd.cd_offset || eocd.cd_offset - x.local < sfx::kLocalFixed ||
        Get32(&zip[x.local]) != kLocalSignature)
      return Fail("local header of " + Quoted(x.name) + " is not where the central directory says");
    // The file name length is at offset 26 of the local header and the extra field length at 28.
    x.header_size = sfx::kLocalFixed + Get16(&zip[x.local + 26]) + Get16(&zip[x.local + 28]);
    // Widened to 64 bits so that header size plus compressed size cannot wrap.
    if (eocd.cd_offset - x.local < static_cast<uint64_t>(x.header_size) + e.compressed)
      return Fail("data of " + Quoted(x.name) + " runs into the central directory");
    x.end = x.local + x.header_size + e.compressed;  // at least; the next entry's start below
    entries.push_back(x);
  }
  // Bytes left after the counted records mean the end record's count is too small.
  if (walk.position() != eocd.cd_size)
    return Fail("central directory holds more than the " + std::to_string(eocd.entries) +
                " records its end record counts");

  // In archive order, each entry runs up to the next one's local header (or the directory):
  // its data descriptor, if any, goes with it.
  std::vector<Entry*> order;
  for (Entry& x : entries) order.push_back(&x);
  // A stable sort keeps directory order on equal offsets, but two entries sharing one offset then
  // fail as overlapping below.
  std::stable_sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) { return a->local < b->local; });
  for (size_t i = 0; i < order.size(); ++i) {
    // Example: entries at 0 (data to 50) and 60. The first runs to 60 and takes bytes 50..59, such
    // as a data descriptor, with it; the last runs to the directory start.
    uint32_t next = i + 1 < order.size() ? order[i + 1]->local : eocd.cd_offset;
    if (next < order[i]->end)
      return Fail("entries " + Quoted(order[i]->name) + " and " + Quoted(order[i + 1]->name) + " overlap");
    order[i]->end = next;
  }

  Writer w(sizes);
  size_t disk = 0;
  uint32_t offset = 0;
  if (!(st = w.Whole(kSpanMarker, sizeof kSpanMarker, "the spanning marker", &disk, &offset)).ok()) return st;
  for (Entry* x : order) {
    // Entries go in archive order; each local header lies whole, and its new disk and offset are
    // stored on the entry for its directory record.
    if (!(st = w.Whole(&zip[x->local], x->header_size, "the local header of " + Quoted(x->name), &x->disk,
                       &x->new_local)).ok())
      return st;
    const uint32_t data = x->local + x->header_size;
    // Data, any descriptor and any gap up to the next entry may run on across volumes.
    if (!(st = w.Spread(&zip[data], x->end - data)).ok()) return st;
  }
  // With no entries the directory is empty and starts where the data ended.
  size_t cd_disk = w.Disk();
  uint32_t cd_offset = static_cast<uint32_t>(w.Volumes().back().size());
  std::vector<size_t> record_disks;
  // Records are written in directory order, not archive order, so the directory keeps its order.
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& x = entries[i];
    std::vector<uint8_t> r(zip.begin() + eocd.cd_offset + x.record,
                           zip.begin() + eocd.cd_offset + x.record + x.record_size);
    // Only the disk number start (offset 34) and the local header offset (42) change. The record
    // keeps its length, so the directory size in the end record stays right.
    Put16(r, 34, static_cast<uint32_t>(x.disk));
    Put32(r, 42, x.new_local);
    size_t at_disk = 0;
    uint32_t at = 0;
    if (!(st = w.Whole(r.data(), r.size(), "the central directory record of " + Quoted(x.name), &at_disk,
                       &at)).ok())
      return st;
    // The directory starts where its first record landed, which may be a fresh volume rather than
    // the place after the data.
    if (i == 0) {
      cd_disk = at_disk;
      cd_offset = at;
    }
    // Kept for each record so that the end record can count the records on its own volume.
    record_disks.push_back(at_disk);
  }
  // The end record with its comment, placed first (it may need a volume of its own), then
  // given the numbers of the volume it landed on.
  std::vector<uint8_t> end(zip.begin() + eocd_at, zip.end());
  size_t end_disk = 0;
  uint32_t end_at = 0;
  // Placed before its fields are patched, because only then is it known whether it moved onto a
  // new volume.
  if (!(st = w.Whole(end.data(), end.size(), "the end record", &end_disk, &end_at)).ok()) return st;
  // The end record is the last write, so it lies on the last volume.
  std::vector<uint8_t>& last = w.Volumes().back();
  // The fields are this disk (4), the directory's disk (6), the records on this disk (8) and the
  // directory offset (16). The total (10) and the size (12) keep the archive's values. Example: if
  // only the last of 3 records shares disk 2 with the end record, offset 8 gets 1.
  Put16(last, end_at + 4, static_cast<uint32_t>(end_disk));
  Put16(last, end_at + 6, static_cast<uint32_t>(cd_disk));
  Put16(last, end_at + 8, static_cast<uint32_t>(std::count(record_disks.begin(), record_disks.end(), end_disk)));
  Put32(last, end_at + 16, cd_offset);
  set->volumes = std::move(w.Volumes());
  if (set->volumes.size() == 1) std::memcpy(set->volumes[0].data(), kOneVolumeMarker, 4);
  // From end_at to the volume's end is exactly the end record with its comment.
  set->end_record.assign(set->volumes.back().begin() + end_at, set->volumes.back().end());
  return {};
}

// Signs and a leading space are refused first, because strtoull would skip spaces and accept a
// sign.
bool ParseVolumeSize(const std::string& text, uint64_t* size) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  char* end = nullptr;
  // Base 0 takes decimal, 0x hex, and a leading 0 as octal, so "010" reads as 8.
  unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (end == text.c_str()) return false;
  uint64_t unit = 1;
  if (*end == 'k' || *end == 'K') unit = 1024, ++end;
  else if (*end == 'm' || *end == 'M') unit = 1024 * 1024, ++end;
  // Dividing the limit by the unit tests the range without overflow: "4194303k" gives 4294966272
  // and "4194304k" is refused. Trailing text such as "10kb" is refused too.
  if (*end || v == 0 || v > 0xFFFFFFFFull / unit) return false;
  *size = v * unit;
  return true;
}

SfxStatus VolumeFilePaths(const std::string& out_path, const std::string& name, bool numbered, size_t count,
                          std::vector<std::string>* paths) {
  namespace fs = std::filesystem;
  paths->clear();
  if (!sfx::IsPlainFileName(name.c_str()) || name.size() >= sfx::kMaxPath)
    return Fail("archive name \"" + name + "\" is not a plain file name (no folder, no \" * : < > ? | % "
                "and no control characters)");
  const fs::path folder = FsPath(out_path).parent_path();
  // The stem runs to the last dot, or is the whole name when there is none: "data.v1.zip" gives
  // "data.v1".
  std::string stem = name.substr(0, name.rfind('.') == std::string::npos ? name.size() : name.rfind('.'));
  // An empty stem, as in ".zip", also has no non-digit and is refused.
  if (numbered && stem.find_first_not_of("0123456789") == std::string::npos)
    return Fail("archive name \"" + name + "\" needs something other than digits before its extension: "
                "the volume numbers replace its trailing digits");
  for (size_t n = 1; n <= count; ++n) {
    if (numbered) {
      char file[sfx::kMaxPath];
      // The name is built by the extractor core's NumberedVolumePath into a kMaxPath buffer, and
      // the call fails when the result does not fit.
      if (!sfx::NumberedVolumePath(name.c_str(), static_cast<unsigned>(n), file))
        return Fail("archive name \"" + name + "\" is too long");
      paths->push_back(PathText(folder / FsPath(file)));
    } else {
      // Example: out_path "C:/out/setup.exe" with name "data.zip" and count 2 gives
      // C:/out/disk1/data.zip and C:/out/disk2/data.zip.
      paths->push_back(PathText(folder / FsPath("disk" + std::to_string(n)) / FsPath(name)));
    }
  }
  return {};
}

}  // namespace parvane
