// Stored ZIP archives: see ZipStore.h. Layout per member: local header (30 bytes, name),
// data; then the central directory (46 bytes and the name per member) and the 22-byte end
// record, all little-endian.
#include "tools/parvane/ZipStore.h"

#include "extractor/core/Crc32.h"
#include "tools/parvane/Bytes.h"

namespace parvane {
namespace {

constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kVersionNeeded = 10;   // 1.0: stored members
constexpr uint32_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
constexpr uint32_t kDosTime = 0;
constexpr uint32_t kArchiveAttribute = 0x20;

bool PlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 0x20 || c >= 0x7F || c == '/' || c == '\\' || c == ':') return false;
  return true;
}

// The fields a local header and a central record share, from "version needed" on.
void PutCommon(std::vector<uint8_t>& b, size_t at, uint32_t crc, uint32_t size, size_t name_size) {
  Put16(b, at, kVersionNeeded);
  Put16(b, at + 2, 0);           // general purpose flags
  Put16(b, at + 4, 0);           // method: stored
  Put16(b, at + 6, kDosTime);
  Put16(b, at + 8, kDosDate);
  Put32(b, at + 10, crc);
  Put32(b, at + 14, size);       // compressed size
  Put32(b, at + 18, size);       // uncompressed size
  Put16(b, at + 22, static_cast<uint32_t>(name_size));
  Put16(b, at + 24, 0);          // extra field length
}

void Append(std::vector<uint8_t>& b, const std::string& text) { b.insert(b.end(), text.begin(), text.end()); }

}  // namespace

ToolStatus WriteStoredZip(const std::vector<ZipMember>& members, std::vector<uint8_t>* zip) {
  if (members.size() > 0xFFFF) return ToolStatus::Error("a ZIP archive holds at most 65535 members");
  uint64_t total = 22;
  for (const ZipMember& m : members) {
    if (!PlainName(m.name)) return ToolStatus::Error("'" + m.name + "' is not a plain ASCII file name");
    total += 30 + 46 + 2 * static_cast<uint64_t>(m.name.size()) + m.data.size();
  }
  if (total > 0xFFFFFFFFull) return ToolStatus::Error("the archive would be 4 GiB or larger");

  std::vector<uint8_t>& b = *zip;
  b.clear();
  b.reserve(static_cast<size_t>(total));
  std::vector<uint32_t> offsets, crcs;
  for (const ZipMember& m : members) {
    const uint32_t crc = sfx::Crc32Update(0, m.data.data(), m.data.size());
    offsets.push_back(static_cast<uint32_t>(b.size()));
    crcs.push_back(crc);
    const size_t at = b.size();
    b.resize(at + 30);
    Put32(b, at, kLocalSignature);
    PutCommon(b, at + 4, crc, static_cast<uint32_t>(m.data.size()), m.name.size());
    Append(b, m.name);
    b.insert(b.end(), m.data.begin(), m.data.end());
  }
  const uint32_t directory_at = static_cast<uint32_t>(b.size());
  for (size_t i = 0; i < members.size(); ++i) {
    const ZipMember& m = members[i];
    const size_t at = b.size();
    b.resize(at + 46);
    Put32(b, at, kCentralSignature);
    Put16(b, at + 4, kVersionNeeded);  // made by: MS-DOS, 1.0
    PutCommon(b, at + 6, crcs[i], static_cast<uint32_t>(m.data.size()), m.name.size());
    Put16(b, at + 32, 0);              // comment length
    Put16(b, at + 34, 0);              // disk number
    Put16(b, at + 36, 0);              // internal attributes
    Put32(b, at + 38, kArchiveAttribute);
    Put32(b, at + 42, offsets[i]);
    Append(b, m.name);
  }
  const uint32_t directory_size = static_cast<uint32_t>(b.size()) - directory_at;
  const size_t at = b.size();
  b.resize(at + 22);
  Put32(b, at, kEndSignature);
  Put16(b, at + 4, 0);   // this disk
  Put16(b, at + 6, 0);   // disk of the directory
  Put16(b, at + 8, static_cast<uint32_t>(members.size()));
  Put16(b, at + 10, static_cast<uint32_t>(members.size()));
  Put32(b, at + 12, directory_size);
  Put32(b, at + 16, directory_at);
  Put16(b, at + 20, 0);  // comment length
  return ToolStatus::Ok();
}

}  // namespace parvane
