// ParseIconFile / GroupIconData / ParseGroupIcon: see IconFile.h.
#include "tools/parvane/IconFile.h"
#include "tools/parvane/Bytes.h"

#include <algorithm>

namespace parvane {

namespace {

// Six bytes: reserved, type and image count, each 16 bits.
constexpr uint32_t kDirectorySize = 6;
// A row is 16 bytes in an .ico file and 14 in a group resource, where a 16-bit resource number
// replaces the 32-bit offset.
constexpr uint32_t kFileRow = 16;
constexpr uint32_t kGroupRow = 14;
// This is the size of a BITMAPINFOHEADER; a bitmap image must start with a header at least this
// large.
constexpr uint32_t kBitmapHeaderSize = 40;
const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Appends little-endian values, while Put16 in Bytes.h overwrites bytes already present.
void Add16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Add32(std::vector<uint8_t>& b, uint32_t v) {
  Add16(b, v & 0xFFFF);
  Add16(b, v >> 16);
}

// Reads the directory head; returns the image count or -1.
int Head(const std::vector<uint8_t>& d) {
  // The size test comes before any read. Type 1 marks icons, so a cursor file (type 2) is refused;
  // the count can be 0 to 65535.
  if (d.size() < kDirectorySize || Get16(&d[0]) != 0 || Get16(&d[2]) != 1) return -1;
  return static_cast<int>(Get16(&d[4]));
}

}  // namespace

// On failure *images keeps the images parsed before the failing one.
ToolStatus ParseIconFile(const std::vector<uint8_t>& file, std::vector<IconImage>* images) {
  images->clear();
  int count = Head(file);
  if (count < 0) return ToolStatus::Error("not an icon file (no icon directory)");
  if (count == 0) return ToolStatus::Error("the icon file holds no image");
  // Head guarantees at least 6 bytes, so the subtraction cannot wrap, and dividing avoids
  // overflowing count * 16. For example, two images need 38 bytes: a 37-byte file gives 31 / 16 =
  // 1 < 2 and fails.
  if ((file.size() - kDirectorySize) / kFileRow < static_cast<size_t>(count))
    return ToolStatus::Error("the icon directory is cut short");
  for (int i = 0; i < count; ++i) {
    const uint8_t* row = &file[kDirectorySize + kFileRow * i];
    std::string which = "image " + std::to_string(i + 1) + ": ";
    IconImage image;
    // A width or height byte of 0 stands for 256.
    image.width = row[0] ? row[0] : 256;
    image.height = row[1] ? row[1] : 256;
    image.colorCount = row[2];
    image.planes = static_cast<uint16_t>(Get16(row + 4));
    image.bitCount = static_cast<uint16_t>(Get16(row + 6));
    uint32_t size = Get32(row + 8), offset = Get32(row + 12);
    // Comparing the offset first keeps file.size() - offset from wrapping; the remaining bytes
    // must then hold size.
    if (offset > file.size() || file.size() - offset < size)
      return ToolStatus::Error(which + "its data lie outside the file");
    const uint8_t* data = &file[offset];
    if (size >= sizeof kPngSignature && std::equal(kPngSignature, kPngSignature + 8, data)) {
      // A PNG image carries its own sizes; the directory row says what it is.
    } else if (size >= kBitmapHeaderSize && Get32(data) >= kBitmapHeaderSize) {
      // Header sizes above 40 are accepted. Width sits at byte 4 and height at byte 8 of the
      // header, so a 32 x 32 directory row needs a header saying 32 x 64.
      uint32_t width = Get32(data + 4), height = Get32(data + 8);
      // The bitmap's height counts the colour image and the mask together.
      if (width != image.width || height != 2 * image.height)
        return ToolStatus::Error(which + "its bitmap is " + std::to_string(width) + " x " +
                                 std::to_string(height / 2) + " pixels, the directory says " +
                                 std::to_string(image.width) + " x " + std::to_string(image.height));
      // Only zero directory fields are filled in, from the header's planes (byte 12) and bit count
      // (byte 14).
      if (image.planes == 0) image.planes = static_cast<uint16_t>(Get16(data + 12));
      if (image.bitCount == 0) image.bitCount = static_cast<uint16_t>(Get16(data + 14));
    } else {
      return ToolStatus::Error(which + "neither a bitmap nor a PNG image");
    }
    // The whole image, header included, is kept as the file holds it.
    image.data.assign(data, data + size);
    images->push_back(std::move(image));
  }
  return ToolStatus::Ok();
}

// Writes the same 6-byte head as an .ico file, then one 14-byte row per image. Three images with
// firstId 1 give 48 bytes with ids 1, 2 and 3.
std::vector<uint8_t> GroupIconData(const std::vector<IconImage>& images, uint16_t firstId) {
  std::vector<uint8_t> d;
  Add16(d, 0);
  Add16(d, 1);
  Add16(d, static_cast<uint32_t>(images.size()));
  for (size_t i = 0; i < images.size(); ++i) {
    const IconImage& image = images[i];
    d.push_back(static_cast<uint8_t>(image.width >= 256 ? 0 : image.width));
    d.push_back(static_cast<uint8_t>(image.height >= 256 ? 0 : image.height));
    d.push_back(image.colorCount);
    // This is the reserved byte of the row.
    d.push_back(0);
    Add16(d, image.planes);
    Add16(d, image.bitCount);
    Add32(d, static_cast<uint32_t>(image.data.size()));
    // Add16 keeps only the low 16 bits, so ids past 65535 wrap around.
    Add16(d, static_cast<uint32_t>(firstId + i));
  }
  return d;
}

// Unlike ParseIconFile, a count of 0 is accepted here. The bytes and id fields are read back
// without checking them against anything.
ToolStatus ParseGroupIcon(const std::vector<uint8_t>& data, std::vector<GroupIconRow>* rows) {
  rows->clear();
  int count = Head(data);
  if (count < 0) return ToolStatus::Error("not an icon directory");
  // The bounds test works as in ParseIconFile, but with 14-byte rows: two rows need 6 + 28 = 34
  // bytes.
  if ((data.size() - kDirectorySize) / kGroupRow < static_cast<size_t>(count))
    return ToolStatus::Error("the icon directory is cut short");
  for (int i = 0; i < count; ++i) {
    const uint8_t* row = &data[kDirectorySize + kGroupRow * i];
    GroupIconRow r;
    r.image.width = row[0] ? row[0] : 256;
    r.image.height = row[1] ? row[1] : 256;
    r.image.colorCount = row[2];
    r.image.planes = static_cast<uint16_t>(Get16(row + 4));
    r.image.bitCount = static_cast<uint16_t>(Get16(row + 6));
    // This is the image resource's size, followed by its number in place of a file offset.
    r.bytes = Get32(row + 8);
    r.id = static_cast<uint16_t>(Get16(row + 12));
    rows->push_back(std::move(r));
  }
  return ToolStatus::Ok();
}

}  // namespace parvane
