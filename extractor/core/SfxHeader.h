// The extractor header behind the program's own executable image, and the way to find it.
//
// Layout of a self-extracting file: PE image (headers and sections back to back), then the
// header (magic "KvTr", sizes, flags, string offsets relative to the header's start, the
// command string at 44), then the ZIP archive (or, for a volume set, a copy of its
// end-of-central-directory record). All fields are little-endian.
//
// Portable and bounds-checked: the file is a byte span and nothing outside it is read.
// Every string the header points to is checked to start inside the file and to end with a
// zero byte inside it before anyone reads it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "extractor/core/LittleEndian.h"

namespace sfx {

constexpr char kSfxMagic[4] = {'K', 'v', 'T', 'r'};
constexpr uint32_t kHeaderFixedSize = 44;   // fixed fields; the command string follows
constexpr uint32_t kEocdSize = 22;          // end-of-central-directory record, fixed part
constexpr uint32_t kNoQuestion = 0xFFFFFFFFu;
constexpr int32_t kMaxHeaderSize = 0x7FFF;  // sizes and string offsets are signed 16-bit

// Offsets of the header's fixed fields.
enum HeaderField : uint32_t {
  kFieldMagic = 0,            // "KvTr"
  kFieldHeaderSize = 4,       // 16-bit: header start to the data behind it
  kFieldFlags = 6,            // 32-bit
  kFieldEocdOffset = 10,      // 32-bit, from the archive start; 0 for a volume set
  kFieldReserved = 14,        // 4 bytes
  kFieldCommandFlag = 18,     // 16-bit: 1 when the command at kHeaderFixedSize is run
  kFieldQuestionStyle = 34,   // 32-bit message-box style, or kNoQuestion
};

// Header flags.
constexpr uint32_t kFlagTempFolder = 0x0001;
constexpr uint32_t kFlagFixedFolder = 0x0002;
constexpr uint32_t kFlagDeleteTemp = 0x0004;
constexpr uint32_t kFlagAutoStart = 0x0008;
constexpr uint32_t kFlagSummary = 0x0010;
constexpr uint32_t kFlagSilent = 0x0020;
constexpr uint32_t kFlagOverwrite = 0x0040;
constexpr uint32_t kFlagVolumes = 0x0080;
constexpr uint32_t kFlagNumbered = 0x0100;
constexpr uint32_t kBaseKindMask = 0xF000;

// Base-folder kinds (flags & kBaseKindMask); any other value is the current directory.
constexpr uint32_t kBaseCurrent = 0x0000;
constexpr uint32_t kBaseTemp = 0x1000;      // the -t folder, else the temporary folder
constexpr uint32_t kBaseWindows = 0x2000;
constexpr uint32_t kBaseSystem = 0x3000;
constexpr uint32_t kBaseRegistry = 0x4000;  // registry value record at kStrBaseSpec
constexpr uint32_t kBaseEnv = 0x5000;       // variable name at kStrBaseSpec

// Offsets of the header's string fields (each a signed 16-bit offset from the header).
// kStrBaseSpec points at the base-folder value: a string, or for kBaseRegistry a record.
enum HeaderString : uint32_t {
  kStrDescription = 20, kStrTitle = 22, kStrSubFolder = 24, kStrAbout = 26,
  kStrStartButton = 28, kStrArchiveName = 30, kStrBaseSpec = 32, kStrQuestionCaption = 38,
  kStrQuestionText = 40, kStrWaitProcess = 42,
};

// End of the executable image: SizeOfHeaders plus SizeOfRawData of every section. The
// section table is found through the COFF header's SizeOfOptionalHeader, so PE32 and PE32+
// images both work. Returns 0, or the message number of the failed check: 8 (no "MZ"),
// 9 (no "PE\0\0" or no known optional header), 10 (headers cut short).
int FindImageEnd(const uint8_t* file, uint32_t size, uint32_t* image_end);

struct SfxHeader {
  const uint8_t* file = nullptr;  // the whole mapped file
  uint32_t file_size = 0;
  uint32_t start = 0;          // file offset of the header (the image end)
  int16_t header_size = 0;     // header start to the data behind it
  uint32_t flags = 0;
  uint32_t eocd_offset = 0;    // from the archive start (single-file archives)
  uint16_t command_flag = 0;
  uint32_t question_style = kNoQuestion;

  // A string field (HeaderString) or "" when it was not checked valid.
  const char* String(uint32_t field) const;
  // The command at offset 44.
  const char* Command() const;
  uint32_t base_kind() const { return flags & kBaseKindMask; }
  // File offset of the data behind the header (the ZIP archive).
  uint32_t archive_start() const { return start + static_cast<uint32_t>(header_size); }
  // The registry value record of base-folder kind 0x4000: a 32-bit root key value, then
  // the key path and the value name, each zero-terminated, all inside the file.
  bool RegistrySpec(uint32_t* root, const char** key, const char** value) const;

  uint32_t string_valid = 0;   // bit per string field: (field - 20) / 2
  bool command_valid = false;
};

// Locates and validates the header (steps: "MZ", "PE", image end, size for the fixed part,
// magic, size for the data behind it, and unless the volume flag is set, room for the
// end-of-central-directory record). Returns 0 or the message number (8, 9, 10, 11).
int ReadSfxHeader(const uint8_t* file, uint32_t size, SfxHeader* header);

// A zero-terminated string that starts at `offset` of the file, or nullptr when it does not
// start inside the file or has no terminator inside it.
const char* BoundedString(const uint8_t* file, uint32_t size, int64_t offset);

}  // namespace sfx
