// Finding and validating the extractor header: see SfxHeader.h. Offsets are computed in
// 64 bits so that no sum of file values can wrap; bounds read as "size - offset < n".
#include "extractor/core/SfxHeader.h"

#include <cstring>

namespace sfx {
namespace {

constexpr uint32_t kPeOffsetField = 0x3C;
constexpr uint32_t kCoffSize = 20;
constexpr uint32_t kSectionSize = 40;
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;

bool Fits(uint32_t size, uint64_t offset, uint64_t n) { return offset <= size && size - offset >= n; }

}  // namespace

const char* BoundedString(const uint8_t* file, uint32_t size, int64_t offset) {
  if (offset < 0 || offset >= static_cast<int64_t>(size)) return nullptr;
  const void* end = std::memchr(file + offset, 0, size - static_cast<size_t>(offset));
  return end ? reinterpret_cast<const char*>(file + offset) : nullptr;
}

int FindImageEnd(const uint8_t* file, uint32_t size, uint32_t* image_end) {
  if (size < 2 || file[0] != 'M' || file[1] != 'Z') return 8;
  if (!Fits(size, kPeOffsetField, 4)) return 9;
  uint64_t pe = Get32(file + kPeOffsetField);
  if (!Fits(size, pe, 4) || std::memcmp(file + pe, "PE\0\0", 4) != 0) return 9;
  uint64_t coff = pe + 4;
  if (!Fits(size, coff, kCoffSize)) return 10;
  uint32_t sections = Get16(file + coff + 2);
  uint32_t optional_size = Get16(file + coff + 16);
  uint64_t optional = coff + kCoffSize;
  // SizeOfHeaders sits at offset 60 of both optional header forms.
  if (optional_size < 64 || !Fits(size, optional, optional_size)) return 10;
  uint16_t magic = Get16(file + optional);
  if (magic != kPe32Magic && magic != kPe32PlusMagic) return 9;
  uint64_t end = Get32(file + optional + 60);
  uint64_t table = optional + optional_size;
  if (!Fits(size, table, static_cast<uint64_t>(sections) * kSectionSize)) return 10;
  for (uint32_t i = 0; i < sections; ++i) end += Get32(file + table + i * kSectionSize + 16);
  // An image end beyond 4 GiB cannot lie inside a file whose size fits 32 bits.
  *image_end = end > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(end);
  return 0;
}

const char* SfxHeader::String(uint32_t field) const {
  if (field < kStrDescription || field > kStrWaitProcess || field % 2) return "";
  if (!(string_valid & (1u << ((field - kStrDescription) / 2)))) return "";
  int16_t rel = static_cast<int16_t>(Get16(file + start + field));
  return reinterpret_cast<const char*>(file + start + rel);
}

const char* SfxHeader::Command() const {
  return command_valid ? reinterpret_cast<const char*>(file + start + kHeaderFixedSize) : "";
}

bool SfxHeader::RegistrySpec(uint32_t* root, const char** key, const char** value) const {
  int16_t rel = static_cast<int16_t>(Get16(file + start + kStrBaseSpec));
  int64_t at = static_cast<int64_t>(start) + rel;
  if (at < 0 || !Fits(file_size, static_cast<uint64_t>(at), 4)) return false;
  *root = Get32(file + at);
  *key = BoundedString(file, file_size, at + 4);
  if (!*key) return false;
  *value = BoundedString(file, file_size, at + 4 + static_cast<int64_t>(std::strlen(*key)) + 1);
  return *value != nullptr;
}

int ReadSfxHeader(const uint8_t* file, uint32_t size, SfxHeader* h) {
  uint32_t image_end = 0;
  if (int msg = FindImageEnd(file, size, &image_end)) return msg;
  if (!Fits(size, image_end, kHeaderFixedSize)) return 10;
  const uint8_t* p = file + image_end;
  if (std::memcmp(p + kFieldMagic, kSfxMagic, sizeof kSfxMagic) != 0) return 11;
  h->file = file;
  h->file_size = size;
  h->start = image_end;
  h->header_size = static_cast<int16_t>(Get16(p + kFieldHeaderSize));
  h->flags = Get32(p + kFieldFlags);
  h->eocd_offset = Get32(p + kFieldEocdOffset);
  h->command_flag = Get16(p + kFieldCommandFlag);
  h->question_style = Get32(p + kFieldQuestionStyle);
  // A negative header size would put the archive inside the header itself.
  if (h->header_size < 0 || !Fits(size, image_end + static_cast<uint64_t>(h->header_size), kEocdSize))
    return 10;
  if (!(h->flags & kFlagVolumes) &&
      !Fits(size, static_cast<uint64_t>(image_end) + static_cast<uint64_t>(h->header_size) + h->eocd_offset,
            kEocdSize))
    return 10;
  h->string_valid = 0;
  for (uint32_t field = kStrDescription; field <= kStrWaitProcess; field += 2) {
    // The base-folder value and the question style are not plain strings.
    if (field == kStrBaseSpec || field == kFieldQuestionStyle || field == kFieldQuestionStyle + 2)
      continue;
    int16_t rel = static_cast<int16_t>(Get16(p + field));
    if (!BoundedString(file, size, static_cast<int64_t>(image_end) + rel)) return 10;
    h->string_valid |= 1u << ((field - kStrDescription) / 2);
  }
  // The base-folder value is a string for kind 0x5000 (and a binary record for
  // 0x4000, checked where it is read).
  if (BoundedString(file, size, static_cast<int64_t>(image_end) +
                                     static_cast<int16_t>(Get16(p + kStrBaseSpec))))
    h->string_valid |= 1u << ((kStrBaseSpec - kStrDescription) / 2);
  h->command_valid = BoundedString(file, size, static_cast<int64_t>(image_end) + kHeaderFixedSize) != nullptr;
  if (h->command_flag && !h->command_valid) return 10;
  return 0;
}

}  // namespace sfx
