// ZIP archives: see ZipStore.h. Layout per member: local header (30 bytes, name), data; then
// the central directory (46 bytes and the name per member) and the 22-byte end record, all
// little-endian.
#include "tools/parvane/ZipStore.h"

#include <zlib.h>

#include <utility>

#include "extractor/core/Crc32.h"
#include "tools/parvane/Bytes.h"

namespace parvane {
namespace {

constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kVersionStored = 10;    // 1.0: stored members
constexpr uint32_t kVersionDeflated = 20;  // 2.0: Deflate
constexpr uint32_t kMethodStored = 0;
constexpr uint32_t kMethodDeflated = 8;
constexpr uint32_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
constexpr uint32_t kDosTime = 0;
constexpr uint32_t kArchiveAttribute = 0x20;

bool PlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 0x20 || c >= 0x7F || c == '/' || c == '\\' || c == ':') return false;
  return true;
}

// A member as it goes into the archive.
struct Packed {
  uint32_t method = kMethodStored;
  uint32_t crc = 0;
  uint32_t size = 0;             // uncompressed
  std::vector<uint8_t> deflated;  // the data compressed, when method is Deflate
  uint32_t PackedSize() const { return method == kMethodStored ? size : static_cast<uint32_t>(deflated.size()); }
  uint32_t Version() const { return method == kMethodStored ? kVersionStored : kVersionDeflated; }
};

// data compressed with Deflate (raw, no zlib wrapper) at zlib's highest level, its
// defaults otherwise; empty when zlib fails.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(data.size())));
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return status == Z_STREAM_END ? out : std::vector<uint8_t>();
}

// The fields a local header and a central record share, from "version needed" on.
void PutCommon(std::vector<uint8_t>& b, size_t at, const Packed& p, size_t name_size) {
  Put16(b, at, p.Version());
  Put16(b, at + 2, 0);           // general purpose flags
  Put16(b, at + 4, p.method);
  Put16(b, at + 6, kDosTime);
  Put16(b, at + 8, kDosDate);
  Put32(b, at + 10, p.crc);
  Put32(b, at + 14, p.PackedSize());
  Put32(b, at + 18, p.size);     // uncompressed size
  Put16(b, at + 22, static_cast<uint32_t>(name_size));
  Put16(b, at + 24, 0);          // extra field length
}

void Append(std::vector<uint8_t>& b, const std::string& text) { b.insert(b.end(), text.begin(), text.end()); }

}  // namespace

ToolStatus WriteStoredZip(const std::vector<ZipMember>& members, std::vector<uint8_t>* zip) {
  return WriteZip(members, false, zip);
}

ToolStatus WriteZip(const std::vector<ZipMember>& members, bool deflate, std::vector<uint8_t>* zip) {
  if (members.size() > 0xFFFF) return ToolStatus::Error("a ZIP archive holds at most 65535 members");
  uint64_t total = 22;
  for (const ZipMember& m : members) {
    if (!PlainName(m.name)) return ToolStatus::Error("'" + m.name + "' is not a plain ASCII file name");
    total += 30 + 46 + 2 * static_cast<uint64_t>(m.name.size()) + m.data.size();
  }
  if (total > 0xFFFFFFFFull) return ToolStatus::Error("the archive would be 4 GiB or larger");

  std::vector<Packed> packed(members.size());
  for (size_t i = 0; i < members.size(); ++i) {
    const ZipMember& m = members[i];
    Packed& p = packed[i];
    p.crc = sfx::Crc32Update(0, m.data.data(), m.data.size());
    p.size = static_cast<uint32_t>(m.data.size());
    if (!deflate || m.stored || m.data.empty()) continue;
    std::vector<uint8_t> deflated = Deflate(m.data);
    // Only a member that shrinks is compressed.
    if (!deflated.empty() && deflated.size() < m.data.size()) {
      p.method = kMethodDeflated;
      p.deflated = std::move(deflated);
    }
  }

  std::vector<uint8_t>& b = *zip;
  b.clear();
  b.reserve(static_cast<size_t>(total));
  std::vector<uint32_t> offsets;
  for (size_t i = 0; i < members.size(); ++i) {
    const ZipMember& m = members[i];
    const Packed& p = packed[i];
    offsets.push_back(static_cast<uint32_t>(b.size()));
    const size_t at = b.size();
    b.resize(at + 30);
    Put32(b, at, kLocalSignature);
    PutCommon(b, at + 4, p, m.name.size());
    Append(b, m.name);
    const std::vector<uint8_t>& data = p.method == kMethodStored ? m.data : p.deflated;
    b.insert(b.end(), data.begin(), data.end());
  }
  const uint32_t directory_at = static_cast<uint32_t>(b.size());
  for (size_t i = 0; i < members.size(); ++i) {
    const ZipMember& m = members[i];
    const size_t at = b.size();
    b.resize(at + 46);
    Put32(b, at, kCentralSignature);
    Put16(b, at + 4, packed[i].Version());  // made by: MS-DOS, the version needed
    PutCommon(b, at + 6, packed[i], m.name.size());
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
