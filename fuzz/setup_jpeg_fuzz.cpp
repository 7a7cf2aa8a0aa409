// Arbitrary bytes as a picture of the installation set, decoded as setup decodes its
// pictures (libjpeg, then rows in a Windows bitmap's layout), with the size limits on. The
// first input byte picks them, from small ones (both sides of each limit are reached fast)
// up to setup's own (0x0F, the seeds made from whole pictures). Checks what the decoder
// promises:
// - a refused picture is empty; a loaded one has a size within the limits, a stride of
//   three bytes a pixel rounded up to 4, exactly height rows of pixels, padding bytes 0;
// - the two pixel orders give the same picture with red and blue swapped.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "setup/ui/Jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const uint32_t kSides[4] = {64, 256, 1024, TPictureLimits().MaxSide};
  static const uint64_t kPixels[4] = {4096, 65536, 1 << 20, TPictureLimits().MaxPixels};
  TPictureLimits limits;
  limits.MaxSide = kSides[data[0] & 3];
  limits.MaxPixels = kPixels[(data[0] >> 2) & 3];
  // The picture: a block of exactly its size, so a read past it is caught.
  const size_t n = size - 1;
  std::vector<uint8_t> bytes(data + 1, data + size);

  TDecodedPicture rgb;
  const bool ok = DecodeJpeg(n ? bytes.data() : nullptr, n, TPixelOrder::Rgb, rgb, limits);
  if (!ok) {
    if (rgb.Width != 0 || rgb.Height != 0 || rgb.Stride != 0 || !rgb.Pixels.empty()) std::abort();
    return 0;
  }
  if (rgb.Width == 0 || rgb.Height == 0 || rgb.Width > limits.MaxSide ||
      rgb.Height > limits.MaxSide || uint64_t{rgb.Width} * rgb.Height > limits.MaxPixels)
    std::abort();
  if (rgb.Stride != ((size_t{rgb.Width} * 3 + 3) & ~size_t{3}) ||
      rgb.Pixels.size() != rgb.Stride * rgb.Height)
    std::abort();
  for (uint32_t y = 0; y < rgb.Height; ++y)
    for (size_t x = size_t{rgb.Width} * 3; x < rgb.Stride; ++x)
      if (rgb.Pixels[rgb.Stride * y + x] != 0) std::abort();

  TDecodedPicture bgr;
  if (!DecodeJpeg(bytes.data(), n, TPixelOrder::Bgr, bgr, limits)) std::abort();
  if (bgr.Width != rgb.Width || bgr.Height != rgb.Height || bgr.Stride != rgb.Stride) std::abort();
  for (uint32_t y = 0; y < rgb.Height; ++y) {
    const uint8_t* a = rgb.Pixels.data() + rgb.Stride * y;
    const uint8_t* b = bgr.Pixels.data() + bgr.Stride * y;
    for (uint32_t x = 0; x < rgb.Width; ++x, a += 3, b += 3)
      if (a[0] != b[2] || a[1] != b[1] || a[2] != b[0]) std::abort();
  }
  return 0;
}
