// Central directory walk and local header lookup: see ZipDir.h.
#include "extractor/core/ZipDir.h"

#include <algorithm>
#include <cstring>

#include "extractor/core/LittleEndian.h"
#include "extractor/core/SfxHeader.h"

namespace sfx {

// The four signature bytes at p are not read; the fields start at offset 4, and the last one, the
// comment length at offset 20, ends at byte 22, which the size check must cover.
bool ReadEocd(const uint8_t* p, size_t remaining, Eocd* eocd) {
  if (remaining < kEocdSize) return false;
  eocd->this_disk = Get16(p + 4);
  eocd->cd_disk = Get16(p + 6);
  eocd->disk_entries = Get16(p + 8);
  eocd->entries = Get16(p + 10);
  eocd->cd_size = Get32(p + 12);
  eocd->cd_offset = Get32(p + 16);
  eocd->comment_length = Get16(p + 20);
  return true;
}

bool CentralDirectoryWalk::Read(CdEntry* e) const {
  // pos_ is 64-bit and grows by record sizes built from 16-bit lengths, so it can pass size_;
  // testing pos_ > size_ first keeps size_ - pos_ from wrapping. Example: size_ 100, pos_ 60
  // leaves 40 bytes, fewer than the 46-byte fixed part, so false.
  if (pos_ > size_ || size_ - pos_ < kCentralFixed) return false;
  const uint8_t* p = cd_ + pos_;
  if (Get32(p) != kCentralSignature) return false;
  e->made_by = Get16(p + 4);
  e->flags = Get16(p + 8);
  e->method = Get16(p + 10);
  e->dos_time = Get16(p + 12);
  e->dos_date = Get16(p + 14);
  e->crc = Get32(p + 16);
  e->compressed = Get32(p + 20);
  e->uncompressed = Get32(p + 24);
  e->name_length = Get16(p + 28);
  uint32_t extra = Get16(p + 30);
  uint32_t comment = Get16(p + 32);
  e->disk = Get16(p + 34);
  e->attributes = Get32(p + 38);
  e->local_offset = Get32(p + 42);
  e->record_size = kCentralFixed + e->name_length + extra + comment;
  // Only the name must lie in the directory; the extra field and comment just move the position,
  // and the next Read refuses a position past the end.
  if (size_ - pos_ - kCentralFixed < e->name_length) return false;
  e->name = p + kCentralFixed;
  return true;
}

bool LocateEntryData(const uint8_t* view, uint32_t view_size, const CdEntry& entry,
                     bool whole_in_view, EntryData* data) {
  uint64_t local = entry.local_offset;
  // The offset is widened to 64 bits so local plus 30 plus two 16-bit lengths cannot wrap.
  if (local > view_size || view_size - local < kLocalFixed) return false;
  const uint8_t* p = view + local;
  const uint32_t name_length = Get16(p + 26);
  uint64_t start = local + kLocalFixed + name_length + Get16(p + 28);
  if (start > view_size) return false;
  // Single-file archives only: in volumes the data may run on into the next volume.
  if (whole_in_view && view_size - start < entry.compressed) return false;

  // The bounds checks above come first: start <= view_size already covers the name bytes compared
  // below.
  if (Get32(p) != kLocalSignature) return false;
  if (name_length != entry.name_length || std::memcmp(p + kLocalFixed, entry.name, name_length) != 0)
    return false;
  const uint16_t flags = Get16(p + 6);
  // XOR leaves only the flag bits that differ, so the encryption bit must agree between both
  // headers.
  if (Get16(p + 8) != entry.method || ((flags ^ entry.flags) & kGpEncrypted)) return false;
  // When either header sets the data-descriptor bit, the local sizes and CRC need not be filled
  // in, so they are not compared.
  if (!((flags | entry.flags) & kGpDataDescriptor) &&
      (Get32(p + 14) != entry.crc || Get32(p + 18) != entry.compressed ||
       Get32(p + 22) != entry.uncompressed))
    return false;
  // The 64-bit sum keeps an uncompressed size near 4 GiB from wrapping. Example: a stored,
  // encrypted 100-byte entry must have a compressed size of 112.
  if (entry.method == 0 &&
      uint64_t{entry.compressed} != uint64_t{entry.uncompressed} + (entry.encrypted() ? kEncryptionHeader : 0))
    return false;

  data->offset = static_cast<uint32_t>(start);
  // Same rule as ZipCrypto::CheckByte, decided by the directory's flags: byte 11 is the high byte
  // of the local modification time.
  data->check_byte = (entry.flags & kGpDataDescriptor) ? p[11] : static_cast<uint8_t>(entry.crc >> 24);
  return true;
}

namespace {

struct ViewSpan {
  const uint8_t* view;
  uint32_t size;
};

bool ViewLengths(void* context, uint64_t local, uint16_t* name_length, uint16_t* extra_length) {
  const ViewSpan* v = static_cast<const ViewSpan*>(context);
  if (local > v->size || v->size - local < kLocalFixed) return false;
  const uint8_t* p = v->view + local;
  *name_length = Get16(p + 26);
  *extra_length = Get16(p + 28);
  return true;
}

}  // namespace

bool EntriesOverlap(const uint8_t* view, uint32_t view_size, const uint8_t* cd, uint32_t cd_size,
                    uint32_t entries, RecordSpan* spans) {
  ViewSpan v{view, view_size};
  return EntriesOverlap(ViewLengths, &v, cd, cd_size, entries, spans);
}

bool EntriesOverlap(LocalLengths read, void* context, const uint8_t* cd, uint32_t cd_size,
                    uint32_t entries, RecordSpan* spans) {
  // Each record as a span, sorted by its start; neighbours must not overlap.
  CentralDirectoryWalk walk(cd, cd_size);
  uint32_t n = 0;
  // Stops at the first unreadable record and skips entries whose local header is outside the view,
  // so n never exceeds entries and the spans fit.
  for (uint32_t i = 0; i < entries; ++i) {
    CdEntry e;
    if (!walk.Read(&e)) break;
    walk.Advance(e);
    uint16_t name_length = 0;
    uint16_t extra_length = 0;
    if (!read(context, e.local_offset, &name_length, &extra_length)) continue;
    spans[n].start = e.local_offset;
    // The end is exclusive and summed in 64 bits.
    spans[n].end = uint64_t{e.local_offset} + kLocalFixed + name_length + extra_length + e.compressed;
    ++n;
  }
  std::sort(spans, spans + n, [](const RecordSpan& a, const RecordSpan& b) { return a.start < b.start; });
  // Each end lies past its start, so once the spans are sorted, any overlap shows up between
  // neighbours. Two entries that share one local header have equal starts and are caught here.
  // Example: spans [0,130) and [100,…) overlap because 100 < 130.
  for (uint32_t i = 1; i < n; ++i)
    if (spans[i].start < spans[i - 1].end) return true;
  return false;
}

}  // namespace sfx
