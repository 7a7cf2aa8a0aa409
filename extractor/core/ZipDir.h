// The ZIP central directory as the extractor reads it: the end-of-central-directory record,
// the walk over central directory entries, and the place of an entry's data behind its
// local header. Portable and bounds-checked: every read is checked against the span it
// comes from ("remaining < n"), so arbitrary bytes give an error status, never a read
// outside the span. Sizes, CRC, method and flags come from the central directory only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sfx {

constexpr uint32_t kEocdSignature = 0x06054B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;  // 20 bytes, just before the record
constexpr uint32_t kZip64LocatorSize = 20;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralFixed = 46;
constexpr uint32_t kLocalFixed = 30;
constexpr uint32_t kEncryptionHeader = 12;

// General-purpose flag bits.
constexpr uint16_t kGpEncrypted = 0x0001;
constexpr uint16_t kGpDataDescriptor = 0x0008;
constexpr uint16_t kGpUtf8 = 0x0800;

struct Eocd {
  uint16_t this_disk = 0;   // plus 1: the current volume number of a single-file archive
  uint16_t cd_disk = 0;     // disk holding the start of the central directory
  uint16_t disk_entries = 0;  // entries on this disk
  uint16_t entries = 0;     // entries to process
  uint32_t cd_size = 0;
  uint32_t cd_offset = 0;   // from the start of the archive
  uint16_t comment_length = 0;
};

// Reads the record's fixed part at the start of span (22 bytes needed).
bool ReadEocd(const uint8_t* p, size_t remaining, Eocd* eocd);

struct CdEntry {
  uint16_t made_by = 0;     // host system in the high byte
  uint16_t flags = 0;
  uint16_t method = 0;
  uint16_t dos_time = 0;
  uint16_t dos_date = 0;
  uint32_t crc = 0;
  uint32_t compressed = 0;  // includes the 12-byte encryption header
  uint32_t uncompressed = 0;
  uint16_t disk = 0;        // volume where the entry starts (0-based)
  uint32_t attributes = 0;  // external attributes
  uint32_t local_offset = 0;
  const uint8_t* name = nullptr;
  uint16_t name_length = 0;
  uint32_t record_size = 0; // 46 + name, extra field and comment

  bool encrypted() const { return flags & kGpEncrypted; }
  // Host 0 (MS-DOS) and host 6 (OS/2 HPFS) write names in the OEM code page.
  bool oem_name() const { return (made_by >> 8) == 0 || (made_by >> 8) == 6; }
  bool utf8_name() const { return flags & kGpUtf8; }
  // A folder entry: the folder attribute, or (as several tools write them) a name ending in
  // "/" without it.
  bool is_folder() const {
    return (attributes & 0x10) || (name_length > 0 && (name[name_length - 1] == '/' ||
                                                       name[name_length - 1] == '\\'));
  }
};

// Walks the entries of a central directory held in [cd, cd + size).
class CentralDirectoryWalk {
 public:
  CentralDirectoryWalk(const uint8_t* cd, uint32_t size) : cd_(cd), size_(size) {}
  // Reads the entry at the current position. False (the data error, message 18 without a
  // file name) when the signature is wrong or the fixed part or the name leaves the
  // directory.
  bool Read(CdEntry* entry) const;
  // Moves to the entry after `entry`.
  void Advance(const CdEntry& entry) { pos_ += entry.record_size; }
  uint64_t position() const { return pos_; }

 private:
  const uint8_t* cd_;
  uint32_t size_;
  uint64_t pos_ = 0;
};

// Where an entry's data starts in a view holding its local header.
struct EntryData {
  uint32_t offset = 0;      // data start (behind the local header, name and extra field)
  uint8_t check_byte = 0;   // password check byte
};

// Locates the data of `entry` in [view, view + view_size): the local header's fixed part and
// its name must lie in the view and, when `whole_in_view` (single-file archives), the
// compressed data too. False is the data error with the entry's name.
//
// The local header must also tell the same story as the directory, because other tools
// read one or the other: its signature, the same name (byte for byte), method and
// encryption, and, unless a data descriptor follows the data, the same sizes and CRC. A
// stored entry's sizes must agree with each other (plus the 12-byte encryption header).
// Where they differ the entry would be something else to another reader, so it is refused
// rather than guessed at; the name check alone keeps many directory entries from sharing
// one local header (the simplest "zip bomb").
bool LocateEntryData(const uint8_t* view, uint32_t view_size, const CdEntry& entry,
                     bool whole_in_view, EntryData* data);

// Whether two entries' local records (header, name, extra field and compressed data) share
// a byte in a single-file archive [view, view + view_size) whose directory [cd, cd + size)
// holds `entries` entries. Such entries expand one compressed stream several times over (an
// overlapping "zip bomb"), and which entry owns the bytes is anybody's guess: the archive is
// refused as a whole. `scratch` holds room for `entries` spans. Entries whose local
// header does not lie in the view, and a directory that cannot be walked, are left to the
// extraction, which reports them.
struct RecordSpan {
  uint64_t start;
  uint64_t end;
};
bool EntriesOverlap(const uint8_t* view, uint32_t view_size, const uint8_t* cd, uint32_t cd_size,
                    uint32_t entries, RecordSpan* scratch);

// The same check for an archive that is not held in memory: `read` gives the name and
// extra-field lengths of the local header at archive offset `local` (bytes 26 and 28 of its
// fixed part), or false when the fixed part does not lie in the archive.
using LocalLengths = bool (*)(void* context, uint64_t local, uint16_t* name_length,
                              uint16_t* extra_length);
bool EntriesOverlap(LocalLengths read, void* context, const uint8_t* cd, uint32_t cd_size,
                    uint32_t entries, RecordSpan* scratch);

}  // namespace sfx
