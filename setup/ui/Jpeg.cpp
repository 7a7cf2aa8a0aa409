// DecodeJpeg (see Jpeg.h).
//
// libjpeg reports a fatal error by calling error_exit, which must not return; it leaves by
// longjmp to the phase that called libjpeg. A longjmp skips destructors, so the two
// functions that call setjmp (ReadHeader, ReadRows) hold no C++ object that has one: they
// work on plain C structures and on a buffer that their caller owns. The caller releases
// libjpeg's memory with jpeg_destroy_decompress on every path.
#include "setup/ui/Jpeg.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <jpeglib.h>

namespace {

struct TErrorTrap {
  jpeg_error_mgr Manager;  // first, so libjpeg's pointer to it is a pointer to the trap
  jmp_buf Exit;
  bool Warned;
};

extern "C" void TrapErrorExit(j_common_ptr info) {
  TErrorTrap* trap = reinterpret_cast<TErrorTrap*>(info->err);
  std::longjmp(trap->Exit, 1);
}

// Level -1 is a warning (damaged or missing data that libjpeg would paper over); higher
// levels are trace messages.
extern "C" void TrapMessage(j_common_ptr info, int level) {
  if (level < 0) reinterpret_cast<TErrorTrap*>(info->err)->Warned = true;
}

extern "C" void NoOutput(j_common_ptr) {}

struct TDecoder {
  jpeg_decompress_struct Info;
  TErrorTrap Trap;
};

// Reads the header and prepares the output; false on any error.
bool ReadHeader(TDecoder& d, const uint8_t* data, size_t size) {
  if (setjmp(d.Trap.Exit) != 0) return false;
  jpeg_mem_src(&d.Info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&d.Info, TRUE) != JPEG_HEADER_OK) return false;
  d.Info.out_color_space = JCS_RGB;
  d.Info.dct_method = JDCT_IFAST;
  d.Info.do_fancy_upsampling = FALSE;
  d.Info.do_block_smoothing = FALSE;
  d.Info.quantize_colors = FALSE;
  d.Info.scale_num = 1;
  d.Info.scale_denom = 1;
  jpeg_calc_output_dimensions(&d.Info);
  return d.Info.output_components == 3;
}

// Decodes every row into pixels (height rows of stride bytes); false on any error.
bool ReadRows(TDecoder& d, uint8_t* pixels, size_t stride) {
  if (setjmp(d.Trap.Exit) != 0) return false;
  jpeg_start_decompress(&d.Info);
  while (d.Info.output_scanline < d.Info.output_height) {
    JSAMPROW row = pixels + stride * d.Info.output_scanline;
    if (jpeg_read_scanlines(&d.Info, &row, 1) != 1) return false;
  }
  jpeg_finish_decompress(&d.Info);
  return true;
}

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, TPixelOrder order, TDecodedPicture& picture,
                const TPictureLimits& limits) {
  picture = TDecodedPicture();
  if (data == nullptr || size == 0 || size > 0x7FFFFFFF) return false;

  TDecoder d;
  d.Info.err = jpeg_std_error(&d.Trap.Manager);
  d.Trap.Manager.error_exit = TrapErrorExit;
  d.Trap.Manager.emit_message = TrapMessage;
  d.Trap.Manager.output_message = NoOutput;
  d.Trap.Warned = false;
  jpeg_create_decompress(&d.Info);

  bool ok = ReadHeader(d, data, size) && !d.Trap.Warned;
  const uint64_t width = ok ? d.Info.output_width : 0;
  const uint64_t height = ok ? d.Info.output_height : 0;
  ok = ok && width > 0 && height > 0 && width <= limits.MaxSide && height <= limits.MaxSide &&
       width * height <= limits.MaxPixels;
  if (ok) {
    picture.Width = static_cast<uint32_t>(width);
    picture.Height = static_cast<uint32_t>(height);
    picture.Stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    picture.Pixels.assign(picture.Stride * picture.Height, 0);
    ok = ReadRows(d, picture.Pixels.data(), picture.Stride) && !d.Trap.Warned;
  }
  jpeg_destroy_decompress(&d.Info);
  if (!ok) {
    picture = TDecodedPicture();
    return false;
  }
  if (order == TPixelOrder::Bgr) {
    for (uint32_t y = 0; y < picture.Height; ++y) {
      uint8_t* p = picture.Pixels.data() + picture.Stride * y;
      for (uint32_t x = 0; x < picture.Width; ++x, p += 3) {
        const uint8_t r = p[0];
        p[0] = p[2];
        p[2] = r;
      }
    }
  }
  return true;
}
