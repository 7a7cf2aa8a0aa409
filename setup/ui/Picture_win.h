// Pictures on Windows: off-screen bitmaps (TBitmapCanvas) and JPEG pictures placed into
// them (LoadPicture), decoded by the portable decoder (Jpeg.h) and drawn with GDI.
//
// Ownership: a canvas owns its bitmap and the memory device context the bitmap is selected
// into; both go with the canvas.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "setup/base/Handles_win.h"

class TBitmapCanvas {
 public:
  TBitmapCanvas() = default;
  ~TBitmapCanvas();
  TBitmapCanvas(const TBitmapCanvas&) = delete;
  TBitmapCanvas& operator=(const TBitmapCanvas&) = delete;

  // A new bitmap of width x height in the screen's format, filled with colour; false (and
  // no bitmap) when it cannot be made.
  bool SetSize(int width, int height, COLORREF colour = RGB(255, 255, 255));
  HDC DC() const { return dc_; }
  HBITMAP Bitmap() const { return static_cast<HBITMAP>(bitmap_.Get()); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Valid() const { return dc_ != nullptr; }
  // Fills the rectangle (left, top) to (right, bottom), exclusive, with colour.
  void Fill(int left, int top, int right, int bottom, COLORREF colour);

 private:
  void Free();
  HDC dc_ = nullptr;
  TGdiObject bitmap_;
  HGDIOBJ old_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

// Decodes size bytes of JPEG data into picture, which takes the picture's size; false
// (picture untouched) when the data does not decode or the bitmap cannot be made.
bool DecodePicture(const uint8_t* data, size_t size, TBitmapCanvas& picture);
// The same for the raw data resource name of module (RCDATA).
bool LoadPictureResource(HMODULE module, const char* name, TBitmapCanvas& picture);

// Loads the JPEG file and places it into target, an area of width x height: tiled (view
// type 1), centred (2) or stretched over it (4); any other view type draws nothing. False
// when the file does not exist or does not decode; true otherwise, also when nothing was
// drawn.
bool LoadPicture(const std::string& file, uint8_t viewType, TBitmapCanvas& target, int width,
                 int height);
