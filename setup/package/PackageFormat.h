// The package format at the bottom of the package code: its constants, the header record,
// one section's directory entry, the little-endian loads, the rule for stored names and
// the status every check on package bytes returns.
//
// Layout: a 55-byte header ("PAK", version, two texts, a checksum byte 19 over every other
// header byte, the section count in byte 54), a directory of 5 bytes a section (file count
// u16, type, must-install, initially-chosen), a table of 8 bytes a file (record offset i32,
// uncompressed size i32), then one record a file: a length byte, the stored name, and the
// file as blocks, each a u16 length and LZRW1/KH data (Lzrw1kh.h). Every block but a file's
// last decodes to exactly kBlockSize bytes.
//
// Nothing here reads a file or throws: the checks return a TPackageStatus whose detail
// names the defect; the reader above turns it into the message the user sees.
// Portable: no system headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kPackageHeadSize = 55;
constexpr int kBlockSize = 32768;        // decoded bytes of every block but a file's last
constexpr int kBlockBufferSize = 32784;  // 32768 + 16: the largest block length M

// The separator between a folder and a stored name: a backslash on Windows; the portable
// build of the authoring tool writes into POSIX folders.
#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

struct TPackageHead {
  std::string Identifier;    // bytes 0..2, "PAK" when intact
  uint8_t Version[3] = {};   // bytes 3..5
  std::string ShortText;     // bytes 6..8, not interpreted
  std::string LongText;      // bytes 9..18, not interpreted
  uint8_t StoredSum = 0;     // byte 19
  uint8_t ComputedSum = 0;   // sum of every other header byte, modulo 256
  uint8_t SectionCount = 0;  // byte 54
  bool ReadFailed = true;    // true while the header could not be read
};

// One section as the package describes it: its directory entry and its files' total size.
struct TPackageSection {
  int32_t FilesCount = 0;  // 0 .. 65535
  uint8_t Type = 0;
  bool InstMust = false;
  bool InstInit = false;
  int32_t Size = 0;  // sum of the uncompressed sizes, at most INT32_MAX
};

// The outcome of a check on package bytes. Detail completes "The package X is damaged: ".
struct TPackageStatus {
  bool Damaged = false;
  std::string Detail;  // empty when intact

  bool Ok() const { return !Damaged; }
  static TPackageStatus Intact() { return TPackageStatus(); }
  static TPackageStatus Damage(const std::string& detail) { return TPackageStatus{true, detail}; }
};

inline uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int32_t LoadI32(const uint8_t* p) {
  const uint32_t v = uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) |
                     (uint32_t{p[3]} << 24);
  return static_cast<int32_t>(v);
}

// The header record of the first 55 bytes of a package (ReadFailed becomes false). Text
// fields end at their first zero byte.
void ParsePackageHead(const uint8_t raw[kPackageHeadSize], TPackageHead& head);
// Section directory entry (5 bytes); Size is left 0.
TPackageSection ParseSectionEntry(const uint8_t entry[5]);

// True for a stored name that is a plain file name: 1 to 255 characters, none of them a
// backslash, slash, colon or control character, and neither "." nor "..".
bool IsPlainStoredName(const std::string& name);
// IsPlainStoredName as a status about file number file.
TPackageStatus CheckStoredName(const std::string& name, int32_t file);

// Decodes block number block of file number file: in[0 .. length) into out (kBlockBufferSize
// bytes); decoded gets the decoded length. Damage: a block longer than kBlockBufferSize or
// one that does not decode.
TPackageStatus DecodeFileBlock(const uint8_t* in, size_t length, uint8_t* out, size_t& decoded,
                               int32_t file, int64_t block);
