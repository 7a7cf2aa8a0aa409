// Test pictures: JPEG data made by libjpeg's encoder from a function that gives the colour
// of every pixel. Used by the decoder's native tests and by the picture tests under wine.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace jpegtest {

using Bytes = std::vector<uint8_t>;

struct TEncoding {
  bool Grey = false;         // one component: the red byte of each pixel
  bool Progressive = false;
  int Quality = 100;
};

// colour(x, y, rgb) fills rgb[0..2] for the pixel at column x of row y.
template <typename ColourOf>
Bytes Encode(int width, int height, ColourOf colour, TEncoding how = {}) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = how.Grey ? 1 : 3;
  info.in_color_space = how.Grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, how.Quality, TRUE);
  // The Windows builds' libjpeg has the fast integer DCT only (scripts/deps).
  info.dct_method = JDCT_IFAST;
  if (how.Progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  while (info.next_scanline < info.image_height) {
    const int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < width; ++x) {
      uint8_t rgb[3];
      colour(x, y, rgb);
      if (how.Grey) {
        row[static_cast<size_t>(x)] = rgb[0];
      } else {
        for (int i = 0; i < 3; ++i) row[static_cast<size_t>(x) * 3 + static_cast<size_t>(i)] = rgb[i];
      }
    }
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&info, &p, 1);
  }
  jpeg_finish_compress(&info);
  Bytes bytes(out, out + size);
  jpeg_destroy_compress(&info);
  std::free(out);
  return bytes;
}

}  // namespace jpegtest
