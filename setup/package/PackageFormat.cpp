// The package format's checks (see PackageFormat.h).
#include "setup/package/PackageFormat.h"

#include <algorithm>

#include "setup/package/Lzrw1kh.h"

namespace {

// Text of a fixed-width header field: its bytes up to the first zero byte.
std::string FieldText(const uint8_t* p, size_t width) {
  // A field with no zero byte yields all width bytes.
  size_t n = 0;
  while (n < width && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

std::string FileText(int32_t file) { return "file " + std::to_string(file); }

}  // namespace

void ParsePackageHead(const uint8_t raw[kPackageHeadSize], TPackageHead& head) {
  uint8_t sum = 0;
  // Byte 19 holds the stored sum and is left out; the uint8_t sum wraps modulo 256.
  for (int i = 0; i < kPackageHeadSize; ++i)
    if (i != 19) sum = static_cast<uint8_t>(sum + raw[i]);
  head.Identifier = FieldText(raw, 3);
  // Version is copied as three raw bytes, so zero bytes in it are kept.
  std::copy(raw + 3, raw + 6, head.Version);
  head.ShortText = FieldText(raw + 6, 3);
  head.LongText = FieldText(raw + 9, 10);
  head.StoredSum = raw[19];
  head.SectionCount = raw[54];
  head.ComputedSum = sum;
  head.ReadFailed = false;
}

TPackageSection ParseSectionEntry(const uint8_t entry[5]) {
  TPackageSection section;
  // Bytes 0 and 1 are the file count, little-endian, so the count ranges from 0 to 65535.
  section.FilesCount = LoadU16(entry);
  section.Type = entry[2];
  section.InstMust = entry[3] != 0;
  section.InstInit = entry[4] != 0;
  return section;
}

bool IsPlainStoredName(const std::string& name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  for (unsigned char ch : name)
    if (ch < 32 || ch == 127 || ch == '\\' || ch == '/' || ch == ':') return false;
  return true;
}

TPackageStatus CheckStoredName(const std::string& name, int32_t file) {
  if (IsPlainStoredName(name)) return TPackageStatus::Intact();
  return TPackageStatus::Damage("the stored name of " + FileText(file) + " is not a plain file name");
}

TPackageStatus DecodeFileBlock(const uint8_t* in, size_t length, uint8_t* out, size_t& decoded,
                               int32_t file, int64_t block) {
  decoded = 0;
  // ExtractEntry does not read a block longer than the input buffer, so this check is what reports
  // it.
  if (length > static_cast<size_t>(kBlockBufferSize))
    return TPackageStatus::Damage("a block of " + FileText(file) + " is longer than 32784 bytes");
  // The output capacity is kBlockBufferSize, but DecodeBlock stops at 32768 bytes, so the 16 extra
  // bytes only take the write-ahead of its fast copy paths.
  const LZRW1KH::DecodeResult r = LZRW1KH::DecodeBlock(in, length, out, kBlockBufferSize);
  if (r.status != LZRW1KH::DecodeStatus::kOk)
    return TPackageStatus::Damage("block " + std::to_string(block) + " of " + FileText(file) +
                                  " cannot be decompressed");
  // On any damage, decoded stays 0.
  decoded = r.length;
  return TPackageStatus::Intact();
}
