// Icons: the images of an .ico file, and the icon-group directory that a resource library
// holds for each icon.
//
// An .ico file is a directory (reserved 0, type 1, image count) of 16-byte rows (width,
// height, colours, reserved, planes, bits per pixel, size, file offset) followed by the
// images: each a device-independent bitmap (header, colours, XOR and AND masks) or a PNG
// stream. In a library every image becomes a resource of its own, named by a number, and
// the icon itself is a group resource: the same directory with 14-byte rows whose last
// field is the number of the image resource instead of a file offset.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/parvane/ToolStatus.h"

namespace parvane {

struct IconImage {
  uint32_t width = 0;     // 1 to 256 pixels
  uint32_t height = 0;
  uint8_t colorCount = 0; // colours of a palette image, 0 for 256 or more
  uint16_t planes = 0;
  uint16_t bitCount = 0;  // bits per pixel
  std::vector<uint8_t> data;  // the image as the file holds it
};

// The images of an .ico file. Planes and bits per pixel that the directory leaves 0 are
// taken from the bitmap's own header, so a library's group directory is always complete.
ToolStatus ParseIconFile(const std::vector<uint8_t>& file, std::vector<IconImage>* images);

// The group directory of images whose resources are numbered firstId, firstId + 1, ...
std::vector<uint8_t> GroupIconData(const std::vector<IconImage>& images, uint16_t firstId);

struct GroupIconRow {
  IconImage image;   // everything but data; data.size() is not used
  uint32_t bytes = 0;
  uint16_t id = 0;   // number of the image resource
};
// The rows of a group directory read back.
ToolStatus ParseGroupIcon(const std::vector<uint8_t>& data, std::vector<GroupIconRow>* rows);

}  // namespace parvane
