/*
 * Reads JPEG data from a file or an RCDATA resource, decodes it to 24-bit pixels and copies them
 * into a TBitmapCanvas, which is a memory DC owning a screen-compatible bitmap. LoadPicture then
 * draws that canvas onto a target canvas, either stretched or at the corners PicturePlacements
 * gives. SetSize frees the old bitmap and DC before making new ones, so a failed resize leaves the
 * canvas empty.
 */
#include "setup/ui/Picture_win.h"

#include <vector>

#include "setup/base/Files_win.h"
#include "setup/ui/Jpeg.h"
#include "setup/ui/Painting.h"

namespace {

// No picture file a script names comes near this; a larger one is not read.
constexpr DWORD kMaxPictureFileBytes = 64u << 20;

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  TFileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD high = 0;
  const DWORD size = GetFileSize(file.Get(), &high);
  // INVALID_FILE_SIZE can also be a real low word, so only a set last error counts as failure. A
  // nonzero high word means the file is far above the cap.
  if ((size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || high != 0 ||
      size > kMaxPictureFileBytes)
    return false;
  bytes.resize(size);
  DWORD done = 0;
  while (done < size) {
    DWORD n = 0;
    // ReadFile may return fewer bytes than asked, so the loop resumes at done. A read of zero
    // before size is reached ends the loop; without that check it would never finish.
    if (!ReadFile(file.Get(), bytes.data() + done, size - done, &n, nullptr) || n == 0) return false;
    done += n;
  }
  return true;
}

}  // namespace

TBitmapCanvas::~TBitmapCanvas() { Free(); }

void TBitmapCanvas::Free() {
  if (dc_ != nullptr) {
    // The original object is selected back before the DC is deleted, and the bitmap is released
    // afterwards by Reset.
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  dc_ = nullptr;
  old_ = nullptr;
  bitmap_.Reset();
  width_ = height_ = 0;
}

bool TBitmapCanvas::SetSize(int width, int height, COLORREF colour) {
  Free();
  if (width <= 0 || height <= 0) return false;
  HDC screen = GetDC(nullptr);
  TGdiObject bitmap(CreateCompatibleBitmap(screen, width, height));
  HDC dc = CreateCompatibleDC(screen);
  // The screen DC serves only as the format template, so it is released at once.
  ReleaseDC(nullptr, screen);
  if (!bitmap || dc == nullptr) {
    if (dc != nullptr) DeleteDC(dc);
    return false;
  }
  old_ = SelectObject(dc, bitmap.Get());
  dc_ = dc;
  bitmap_ = std::move(bitmap);
  width_ = width;
  height_ = height;
  Fill(0, 0, width, height, colour);
  return true;
}

void TBitmapCanvas::Fill(int left, int top, int right, int bottom, COLORREF colour) {
  if (dc_ == nullptr) return;
  TGdiObject brush(CreateSolidBrush(colour));
  RECT r = {left, top, right, bottom};
  FillRect(dc_, &r, static_cast<HBRUSH>(brush.Get()));
}

bool DecodePicture(const uint8_t* data, size_t size, TBitmapCanvas& picture) {
  TDecodedPicture decoded;
  if (!DecodeJpeg(data, size, TPixelOrder::Bgr, decoded)) return false;
  const int width = static_cast<int>(decoded.Width);
  const int height = static_cast<int>(decoded.Height);
  // Decoding into a local canvas first keeps picture untouched when the pixel transfer fails. The
  // target is resized and copied only after that succeeds.
  TBitmapCanvas made;
  if (!made.SetSize(width, height)) return false;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // the rows come top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  if (SetDIBitsToDevice(made.DC(), 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0,
                        0, 0, static_cast<UINT>(height), decoded.Pixels.data(), &info,
                        DIB_RGB_COLORS) == 0)
    return false;
  // The new picture replaces whatever the target held.
  if (!picture.SetSize(width, height)) return false;
  BitBlt(picture.DC(), 0, 0, width, height, made.DC(), 0, 0, SRCCOPY);
  return true;
}

bool LoadPictureResource(HMODULE module, const char* name, TBitmapCanvas& picture) {
  HRSRC found = FindResourceA(module, name, MAKEINTRESOURCEA(10));  // RT_RCDATA
  if (found == nullptr) return false;
  HGLOBAL loaded = LoadResource(module, found);
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr) return false;
  return DecodePicture(static_cast<const uint8_t*>(data), SizeofResource(module, found), picture);
}

bool LoadPicture(const std::string& file, uint8_t viewType, TBitmapCanvas& target, int width,
                 int height) {
  if (!FileExists(file)) return false;
  std::vector<uint8_t> bytes;
  TBitmapCanvas picture;
  if (!ReadWholeFile(file, bytes) || !DecodePicture(bytes.data(), bytes.size(), picture))
    return false;
  // With no target canvas, the call only checks that the file decodes, and still reports success.
  if (!target.Valid()) return true;
  const int w = picture.Width(), h = picture.Height();
  if (viewType == kViewStretch) {
    // COLORONCOLOR drops the pixels it removes instead of averaging them.
    SetStretchBltMode(target.DC(), COLORONCOLOR);
    StretchBlt(target.DC(), 0, 0, width, height, picture.DC(), 0, 0, w, h, SRCCOPY);
  } else {
    for (const TPoint& at : PicturePlacements(viewType, width, height, w, h))
      BitBlt(target.DC(), at.X, at.Y, w, h, picture.DC(), 0, 0, SRCCOPY);
  }
  return true;
}
