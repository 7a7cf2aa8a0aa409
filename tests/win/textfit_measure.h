// Whether the captions of a window's controls fit them: each text is measured in its
// control's font (wrapped as the control wraps it) against the control's client area. Shared
// by the text-fit tests of setup, unsetup and the extractor; it knows nothing of any of them.
#pragma once

#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace textfit {

// The box of a radio button or check box and the gap before its text, as the system draws
// them (13 pixels and 4 at 96 dots per inch).
constexpr int kCheckBoxAndGap = 17;
// A push button's frame and the room around its caption, on each side.
constexpr int kButtonMargin = 4;

inline std::string ClassOf(HWND w) {
  char name[64] = {};
  GetClassNameA(w, name, sizeof name);
  return name;
}

inline std::string TextOf(HWND w) {
  char text[1024] = {};
  GetWindowTextA(w, text, sizeof text);
  return text;
}

// The size text takes in font (null: w's own): one line, or wrapped at width.
inline SIZE Extent(HWND w, const std::string& text, UINT flags, int width, HFONT font = nullptr) {
  HDC dc = GetDC(w);
  if (!font) font = reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0));
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  RECT r = {0, 0, width, 0};
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, flags | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(w, dc);
  return {r.right - r.left, r.bottom - r.top};
}

inline std::string Describe(HWND w, const std::string& text, SIZE need, int room, int height) {
  return std::to_string(GetDlgCtrlID(w)) + " " + ClassOf(w) + " \"" + text + "\": needs " +
         std::to_string(need.cx) + " x " + std::to_string(need.cy) + ", has " + std::to_string(room) +
         " x " + std::to_string(height);
}

// What does not fit in the controls below top (but those of skip): "id class "text": needs
// W x H, has W x H". Labels that shorten their text with an ellipsis fit by their nature and
// are left out. font: the font the controls use when it is not their own to ask (the window
// of another program); null: each control's own.
inline std::vector<std::string> Clipped(HWND top, const std::set<HWND>& skip = {}, HFONT font = nullptr) {
  std::vector<HWND> all;
  EnumChildWindows(
      top,
      [](HWND w, LPARAM lp) {
        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  std::vector<std::string> clipped;
  for (HWND w : all) {
    if (skip.count(w)) continue;
    const std::string text = TextOf(w);
    if (text.empty()) continue;
    const std::string cls = ClassOf(w);
    const LONG style = GetWindowLongA(w, GWL_STYLE);
    RECT client;
    GetClientRect(w, &client);
    const int width = client.right, height = client.bottom;
    SIZE need = {0, 0};
    int room = width;
    if (lstrcmpiA(cls.c_str(), "Static") == 0) {
      const LONG type = style & SS_TYPEMASK;
      if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP) continue;
      if (style & SS_ELLIPSISMASK) continue;
      const UINT prefix = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
      const bool one_line = type == SS_LEFTNOWORDWRAP || (style & SS_CENTERIMAGE);
      need = one_line ? Extent(w, text, DT_SINGLELINE | prefix, 0, font)
                      : Extent(w, text, DT_WORDBREAK | prefix, width, font);
    } else if (lstrcmpiA(cls.c_str(), "Button") == 0) {
      const LONG type = style & BS_TYPEMASK;
      if (type == BS_GROUPBOX) {
        need = Extent(w, text, DT_SINGLELINE, 0, font);
        room = width - 2 * 8;  // the caption sits on the frame, inside its corners
        need.cy = 0;
      } else if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
        need = Extent(w, text, DT_SINGLELINE, 0, font);
        room = width - 2 * kButtonMargin;
      } else {
        const bool lines = (style & BS_MULTILINE) != 0;
        room = width - kCheckBoxAndGap;
        need = lines ? Extent(w, text, DT_WORDBREAK, room, font) : Extent(w, text, DT_SINGLELINE, 0, font);
      }
    } else {
      continue;  // edits, lists, memos: their contents scroll
    }
    if (need.cx > room || need.cy > height) clipped.push_back(Describe(w, text, need, room, height));
  }
  return clipped;
}

// Whether text fits control w on one line (a label that would otherwise shorten it with an
// ellipsis); empty when it does, else what Clipped says of it.
inline std::string OneLineClipped(HWND w, const std::string& text, HFONT font = nullptr) {
  RECT client;
  GetClientRect(w, &client);
  const SIZE need = Extent(w, text, DT_SINGLELINE | DT_NOPREFIX, 0, font);
  if (need.cx <= client.right && need.cy <= client.bottom) return std::string();
  return Describe(w, text, need, client.right, client.bottom);
}

}  // namespace textfit
