// JPEG pictures decoded through libjpeg: bytes in, top-down rows of 8-bit pixels out.
//
// The decoder favours speed over quality (the fast integer transform, plain upsampling), as
// pictures behind a wizard need no more. What does not decode completely does not load:
// libjpeg's errors and its warnings alike (a file cut short, a wrong marker, damaged
// entropy data) give false, never a half-grey picture. The declared size is checked
// against the limits before anything of the picture's size is allocated, so a header that
// claims an enormous picture is refused at once. libjpeg's error exits are caught inside
// the decoder; nothing is thrown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class TPixelOrder {
  Rgb,  // red, green, blue
  Bgr,  // blue, green, red: the order of a 24-bit Windows bitmap
};

struct TPictureLimits {
  uint32_t MaxSide = 16384;           // width or height
  uint64_t MaxPixels = 40000000;      // width x height
};

struct TDecodedPicture {
  uint32_t Width = 0;
  uint32_t Height = 0;
  // Bytes from one row to the next: three bytes a pixel, rounded up to a multiple of 4 (a
  // Windows bitmap's row). The padding bytes are 0.
  size_t Stride = 0;
  std::vector<uint8_t> Pixels;  // Height rows, the top row first
};

// Decodes size bytes of data. False (picture emptied) when they are not one complete JPEG
// picture that libjpeg can turn into colour pixels, or when its size exceeds limits.
bool DecodeJpeg(const uint8_t* data, size_t size, TPixelOrder order, TDecodedPicture& picture,
                const TPictureLimits& limits = TPictureLimits());
