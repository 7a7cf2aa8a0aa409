/*
 * Builds a small form framework on plain Win32 windows. TForm owns the top-level window, its fonts
 * and its panels, and maps child handles to TControl objects in byHandle_. TPanels group controls
 * under an offset origin and a visibility that cascades through nested panels. Each TControl
 * creates its standard child window at its panel's origin and registers with the form, so
 * FormMessage can route WM_COMMAND, colour and owner-draw messages to it by handle; controls
 * created with subclass also get their own messages through SubclassProc and ControlMessage.
 * ShowModal runs its own message loop, with Tab and radio arrows handled before IsDialogMessageA,
 * until Close sets closing_.
 */
#include "setup/ui/Forms_win.h"

#include <exception>
#include <utility>

namespace {

HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

std::string WindowText(HWND window) {
  const int n = GetWindowTextLengthA(window);
  if (n <= 0) return std::string();
  // One extra character holds the terminator; the string is then cut to what was really copied,
  // since the length asked for first can be larger.
  std::string text(static_cast<size_t>(n) + 1, '\0');
  const int got = GetWindowTextA(window, &text[0], n + 1);
  text.resize(static_cast<size_t>(got < 0 ? 0 : got));
  return text;
}

bool IsClass(HWND window, const char* name) {
  // Longer class names are cut to 31 characters, which still leaves "Button" and "Edit" intact.
  char buffer[32] = {};
  GetClassNameA(window, buffer, sizeof buffer);
  return lstrcmpiA(buffer, name) == 0;
}

bool IsRadioButton(HWND window) {
  if (!IsClass(window, "Button")) return false;
  // BS_TYPEMASK isolates the button type from bits such as WS_GROUP, so a group-starting radio
  // still counts.
  const LONG type = GetWindowLongA(window, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON;
}

bool IsPushButton(HWND window) {
  if (!IsClass(window, "Button")) return false;
  const LONG type = GetWindowLongA(window, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

bool Usable(HWND window) { return IsWindowVisible(window) && IsWindowEnabled(window); }

HFONT MakeFont(int height, bool bold) {
  // A negative height asks for the character height without internal leading; 11 is the size of
  // the form's two standard fonts.
  return CreateFontA(-height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                     EASTEUROPE_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
}

}  // namespace

void ShowHandlerError(HWND owner, const char* text) {
  // Passing the owner makes the box modal to that window.
  MessageBoxA(owner, text, "Error", MB_OK | MB_ICONERROR);
}

// ---- TPanel ----

TPanel::TPanel(TForm& form, TPanel* parent, TBounds bounds)
    : form_(form), parent_(parent), bounds_(bounds) {
  // A child panel registers with its parent so UpdateShown reaches it; the form owns panels made
  // by AddPanel, while parents hold plain pointers.
  if (parent_) parent_->panels_.push_back(this);
}

void TPanel::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  UpdateShown();
}

// A panel is shown only when it and each panel above it are visible.
bool TPanel::Shown() const { return visible_ && (parent_ == nullptr || parent_->Shown()); }

POINT TPanel::Origin() const {
  POINT p = {bounds_.Left, bounds_.Top};
  if (parent_) {
    const POINT o = parent_->Origin();
    p.x += o.x;
    p.y += o.y;
  } else {
    // The form's own bounds are ignored; a panel at (10,20) inside one at (5,5) on the form ends
    // up at (15,25).
    p = POINT{0, 0};  // the form: its client area
  }
  return p;
}

void TPanel::UpdateShown() {
  // Each control reapplies its own visible_ against the panels' new state; its flag is not
  // changed.
  for (TControl* control : controls_) control->ShowWindowAsFlags();
  for (TPanel* panel : panels_) panel->UpdateShown();
}

// ---- TControl ----

TControl::TControl(TPanel& panel, int id, TBounds bounds)
    : form_(panel.Form()), panel_(panel), id_(id), bounds_(bounds) {
  // Registering lets the panel's UpdateShown reach the control.
  panel_.controls_.push_back(this);
}

TControl::~TControl() = default;

void TControl::Create(const char* windowClass, DWORD style, DWORD exStyle,
                      const std::string& text, bool subclass) {
  const POINT origin = panel_.Origin();
  // A control is created visible only when it and its whole panel chain are visible.
  if (visible_ && panel_.Shown()) style |= WS_VISIBLE;
  // The window is a child of the form itself, since panels have no windows, and its id travels as
  // the menu handle so WM_COMMAND carries it.
  handle_ = CreateWindowExA(exStyle, windowClass, text.c_str(), style | WS_CHILD,
                            origin.x + bounds_.Left, origin.y + bounds_.Top, bounds_.Width,
                            bounds_.Height, form_.Handle(),
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_)), Instance(),
                            nullptr);
  // A failed creation leaves handle_ null and the control unregistered.
  if (!handle_) return;
  // byHandle_ is how FormMessage finds this control for notifications sent to the form.
  form_.byHandle_[handle_] = this;
  SetFont(form_.Font());
  if (subclass) {
    // The pointer is stored before the procedure is swapped, so SubclassProc finds the control
    // from its first message.
    SetWindowLongPtrA(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    original_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc)));
  }
}

LRESULT CALLBACK TControl::SubclassProc(HWND window, UINT message, WPARAM wParam,
                                        LPARAM lParam) {
  auto* control = reinterpret_cast<TControl*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  // After WM_NCDESTROY the pointer is cleared, and any later message gets default handling.
  if (control == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  const WNDPROC original = control->original_;
  if (message == WM_NCDESTROY) {
    // The original procedure is put back before destruction ends; handle_ is cleared so
    // ShowWindowAsFlags skips the dead window.
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    control->handle_ = nullptr;
    return CallWindowProcA(original, window, message, wParam, lParam);
  }
  // Exceptions must not pass through the window procedure into system code; one is shown as an
  // error and the message counts as handled with 0.
  try {
    LRESULT result = 0;
    if (control->ControlMessage(message, wParam, lParam, result)) return result;
  } catch (const std::exception& e) {
    ShowHandlerError(control->form_.Handle(), e.what());
    return 0;
  }
  return CallWindowProcA(original, window, message, wParam, lParam);
}

LRESULT TControl::CallOriginal(UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcA(original_, handle_, message, wParam, lParam);
}

void TControl::ShowWindowAsFlags() {
  // SW_SHOWNA shows the window without activating it.
  if (handle_) ShowWindow(handle_, visible_ && panel_.Shown() ? SW_SHOWNA : SW_HIDE);
}

void TControl::SetText(const std::string& text) { SetWindowTextA(handle_, text.c_str()); }

std::string TControl::Text() const { return WindowText(handle_); }

void TControl::SetVisible(bool visible) {
  visible_ = visible;
  ShowWindowAsFlags();
}

void TControl::SetEnabled(bool enabled) { EnableWindow(handle_, enabled ? TRUE : FALSE); }

bool TControl::Enabled() const { return IsWindowEnabled(handle_) != 0; }

void TControl::SetFocus() {
  // Focus cannot go to a window of a hidden form, so the control is remembered and WM_ACTIVATE
  // gives it focus.
  if (IsWindowVisible(form_.Handle()))
    ::SetFocus(handle_);
  else
    form_.lastFocus_ = handle_;  // taken when the form is activated
}

// The handle_ test stops a null handle from matching a null focus.
bool TControl::Focused() const { return GetFocus() == handle_ && handle_ != nullptr; }

void TControl::SetFont(HFONT font) {
  SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void TControl::SetBounds(TBounds bounds) {
  bounds_ = bounds;
  const POINT origin = panel_.Origin();
  SetWindowPos(handle_, nullptr, origin.x + bounds.Left, origin.y + bounds.Top, bounds.Width,
               bounds.Height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- TLabel ----

TLabel::TLabel(TPanel& panel, int id, TBounds bounds, TLabelStyle style)
    : TControl(panel, id, bounds), style_(style), color_(GetSysColor(COLOR_WINDOWTEXT)) {
  DWORD s = 0;
  switch (style_.Alignment) {
    // Only left alignment offers a choice between wrapping and a single line.
    case TAlignment::Left: s = style_.WordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP; break;
    case TAlignment::Center: s = SS_CENTER; break;
    case TAlignment::Right: s = SS_RIGHT; break;
  }
  if (style_.NoPrefix) s |= SS_NOPREFIX;
  if (style_.PathEllipsis) s |= SS_PATHELLIPSIS;
  Create("STATIC", s, 0, "");
  if (style_.Bold) SetFont(form_.BoldFont());
  // The label is still empty here, so Fit gives it one line's height until text arrives.
  if (style_.AutoSize) Fit();
}

void TLabel::SetText(const std::string& text) {
  // A transparent label paints no background, so the form is repainted under both the old and the
  // new bounds to erase the previous text.
  if (style_.Transparent) InvalidateBelow();
  TControl::SetText(text);
  if (style_.AutoSize) Fit();
  if (style_.Transparent) InvalidateBelow();
}

void TLabel::SetColor(COLORREF color) {
  color_ = color;
  InvalidateRect(handle_, nullptr, TRUE);
}

HBRUSH TLabel::CtlColor(HDC dc) {
  SetTextColor(dc, color_);
  if (style_.Transparent) {
    SetBkMode(dc, TRANSPARENT);
    // The null brush lets the form's background show through the text.
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  }
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  return GetSysColorBrush(COLOR_BTNFACE);
}

void TLabel::Fit() {
  const std::string text = Text();
  HDC dc = GetDC(handle_);
  // The control's own font is selected so the measurement matches what the label draws.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(handle_, WM_GETFONT, 0, 0)));
  // With word wrap the width stays fixed and only the height is measured; otherwise a zero width
  // lets DT_CALCRECT widen to one line.
  RECT r = {0, 0, style_.WordWrap ? bounds_.Width : 0, 0};
  UINT flags = DT_CALCRECT | (style_.NoPrefix ? DT_NOPREFIX : 0);
  if (style_.WordWrap) flags |= DT_WORDBREAK;
  if (text.empty()) {
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    r.right = style_.WordWrap ? r.right : 0;
    // An empty label keeps one line's height.
    r.bottom = tm.tmHeight;
  } else {
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
  }
  SelectObject(dc, old);
  ReleaseDC(handle_, dc);
  TBounds b = bounds_;
  b.Width = r.right - r.left;
  b.Height = r.bottom - r.top;
  // Left and Top are kept; only the size changes.
  SetBounds(b);
}

void TLabel::InvalidateBelow() {
  const POINT origin = panel_.Origin();
  // The label's rectangle in form client coordinates, since the form is the window that paints
  // underneath.
  RECT r = {origin.x + bounds_.Left, origin.y + bounds_.Top, origin.x + bounds_.Left + bounds_.Width,
            origin.y + bounds_.Top + bounds_.Height};
  RedrawWindow(form_.Handle(), &r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// ---- buttons ----

TButton::TButton(TPanel& panel, int id, TBounds bounds, const std::string& text)
    : TControl(panel, id, bounds) {
  Create("BUTTON", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, text);
}

void TButton::Command(WORD code) {
  // Keys and drivers may name a hidden or disabled button; a person cannot press it.
  if (code == BN_CLICKED && Usable(handle_) && OnClick) OnClick();
}

TCheckBox::TCheckBox(TPanel& panel, int id, TBounds bounds, const std::string& text)
    : TCheckBox(panel, id, bounds, text, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, false) {}

TCheckBox::TCheckBox(TPanel& panel, int id, TBounds bounds, const std::string& text, DWORD style,
                     bool bold)
    : TControl(panel, id, bounds) {
  Create("BUTTON", style, 0, text);
  if (bold) SetFont(form_.BoldFont());
}

bool TCheckBox::Checked() const {
  // BST_INDETERMINATE counts as unchecked.
  return SendMessageA(handle_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TCheckBox::SetChecked(bool checked) {
  SendMessageA(handle_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TCheckBox::Command(WORD code) {
  if (code == BN_CLICKED && OnClick) OnClick();
}

// Only the first radio of a group gets WS_GROUP and WS_TABSTOP, which makes the buttons after it
// one group for dialog navigation.
TRadioButton::TRadioButton(TPanel& panel, int id, TBounds bounds, bool groupStart, bool bold)
    : TCheckBox(panel, id, bounds, "",
                BS_AUTORADIOBUTTON | (groupStart ? WS_GROUP | WS_TABSTOP : 0), bold) {}

TGroupBox::TGroupBox(TPanel& panel, int id, TBounds bounds, bool boldCaption)
    : TControl(panel, id, bounds), inner_(&panel.Form().AddPanel(&panel, bounds)) {
  Create("BUTTON", BS_GROUPBOX | WS_GROUP, 0, "");
  if (boldCaption) SetFont(form_.BoldFont());
}

// ---- bevels and images ----

TBevel::TBevel(TPanel& panel, int id, TBounds bounds, TBevelShape shape)
    : TControl(panel, id, bounds) {
  DWORD style = SS_ETCHEDFRAME;
  if (shape == TBevelShape::BottomLine) style = SS_ETCHEDHORZ;
  if (shape == TBevelShape::VerticalLine) style = SS_ETCHEDVERT;
  Create("STATIC", style | WS_GROUP, 0, "");
}

TImage::TImage(TPanel& panel, int id, TBounds bounds, TKind kind, bool clickable)
    : TControl(panel, id, bounds), kind_(kind) {
  // The bitwise ORs bind before the conditional, so an icon gets all three of its styles.
  DWORD style = kind == TKind::Picture ? SS_BITMAP : SS_ICON | SS_CENTERIMAGE | SS_REALSIZEIMAGE;
  // SS_NOTIFY makes the static send the STN_CLICKED and STN_DBLCLK handled in Command.
  if (clickable) style |= SS_NOTIFY;
  Create("STATIC", style | WS_GROUP, 0, "");
}

void TImage::StretchFrom(HDC source, int width, int height) {
  HDC screen = GetDC(nullptr);
  // The bitmap is made at the control's size; the source is scaled into it.
  TGdiObject bitmap(CreateCompatibleBitmap(screen, bounds_.Width, bounds_.Height));
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  // On failure the image shown stays as it was.
  if (!bitmap || !dc) {
    if (dc) DeleteDC(dc);
    return;
  }
  HGDIOBJ old = SelectObject(dc, bitmap.Get());
  // COLORONCOLOR drops rows and columns instead of blending them.
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchBlt(dc, 0, 0, bounds_.Width, bounds_.Height, source, 0, 0, width, height, SRCCOPY);
  // The bitmap is taken out of the memory DC before the control gets it.
  SelectObject(dc, old);
  DeleteDC(dc);
  SendMessageA(handle_, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap.Get()));
  bitmap_ = std::move(bitmap);  // the old picture goes once the control shows the new one
  // A SS_BITMAP static can resize itself to the image it receives, so the size is set back to the
  // bounds.
  SetWindowPos(handle_, nullptr, 0, 0, bounds_.Width, bounds_.Height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TImage::SetIcon(TIconOwner icon) {
  SendMessageA(handle_, STM_SETICON, reinterpret_cast<WPARAM>(icon.Get()), 0);
  // icon_ keeps the icon alive while the control shows it; the previous one is released by the
  // assignment.
  icon_ = std::move(icon);
  InvalidateRect(handle_, nullptr, TRUE);
}

void TImage::Command(WORD code) {
  if ((code == STN_CLICKED || code == STN_DBLCLK) && OnClick) OnClick();
}

// ---- memo and edit ----

TMemo::TMemo(TPanel& panel, int id, TBounds bounds, bool horizontalScroll)
    : TControl(panel, id, bounds) {
  DWORD style = ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP | WS_GROUP;
  if (horizontalScroll) style |= WS_HSCROLL | ES_AUTOHSCROLL;
  // Subclassed so ControlMessage can adjust WM_GETDLGCODE.
  Create("EDIT", style, WS_EX_CLIENTEDGE, "", true);
}

void TMemo::Clear() { SetText(std::string()); }

void TMemo::AddLine(const std::string& line) {
  // Each call reads and rewrites the whole text, so its cost grows with the memo's length.
  std::string text = Text();
  // An empty memo given "a" holds "a", then "b" makes "a\r\nb"; an empty memo given "" holds
  // "\r\n".
  if (!text.empty() || line.empty()) text += "\r\n";
  SetText(text + line);
}

void TMemo::SetLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Separators go only between lines, never after the last.
    if (i) text += "\r\n";
    text += lines[i];
  }
  SetText(text);
}

bool TMemo::ControlMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message != WM_GETDLGCODE) return false;
  // A read-only text has no use for Tab, Enter or Escape: they stay the form's keys, and
  // entering it by Tab selects nothing.
  result = CallOriginal(message, wParam, lParam) & ~(DLGC_WANTALLKEYS | DLGC_HASSETSEL);
  return true;
}

TEdit::TEdit(TPanel& panel, int id, TBounds bounds, int fontHeight) : TControl(panel, id, bounds) {
  Create("EDIT", ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, WS_EX_CLIENTEDGE, "");
  // A height of 0 or less keeps the form's font set by Create.
  if (fontHeight > 0) SetFont(form_.FontOf(fontHeight, false));
}

void TEdit::Command(WORD code) {
  if (code == EN_CHANGE && OnChange) OnChange();
}

// ---- list boxes ----

TListBox::TListBox(TPanel& panel, int id, TBounds bounds, TListBoxStyle style)
    : TListBox(panel, id, bounds, style, 0, false) {}

TListBox::TListBox(TPanel& panel, int id, TBounds bounds, TListBoxStyle style, DWORD extraStyle,
                   bool subclass)
    : TControl(panel, id, bounds), style_(style) {
  // LBS_HASSTRINGS keeps the text even in owner-drawn lists, so Item and LB_GETTEXT work.
  DWORD s = LBS_NOTIFY | LBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP | WS_GROUP | extraStyle;
  if (style_.Sorted) s |= LBS_SORT;
  if (!style_.IntegralHeight) s |= LBS_NOINTEGRALHEIGHT;
  Create("LISTBOX", s, WS_EX_CLIENTEDGE, "", subclass);
  // The height is set explicitly because WM_MEASUREITEM answers a fixed 13 while the list is
  // created.
  SendMessageA(handle_, LB_SETITEMHEIGHT, 0, style_.ItemHeight);
  SetBounds(bounds_);  // an integral height follows the item height just set
}

void TListBox::Clear() { SendMessageA(handle_, LB_RESETCONTENT, 0, 0); }

int TListBox::Add(const std::string& text) {
  return static_cast<int>(SendMessageA(handle_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
}

int TListBox::Count() const { return static_cast<int>(SendMessageA(handle_, LB_GETCOUNT, 0, 0)); }

std::string TListBox::Item(int index) const {
  const LRESULT n = SendMessageA(handle_, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  // An index out of range gives empty text.
  if (n == LB_ERR) return std::string();
  // One extra character holds the terminator LB_GETTEXT writes; it is trimmed after.
  std::string text(static_cast<size_t>(n) + 1, '\0');
  SendMessageA(handle_, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text[0]));
  text.resize(static_cast<size_t>(n));
  return text;
}

int TListBox::ItemIndex() const {
  const LRESULT i = SendMessageA(handle_, LB_GETCURSEL, 0, 0);
  // -1 means no item is selected.
  return i == LB_ERR ? -1 : static_cast<int>(i);
}

void TListBox::SetItemIndex(int index) {
  SendMessageA(handle_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void TListBox::Command(WORD code) {
  if (code == LBN_SELCHANGE && OnClick) OnClick();
}

// Owner-drawn for the check boxes and subclassed for clicks and the space key.
TCheckListBox::TCheckListBox(TPanel& panel, int id, TBounds bounds, TListBoxStyle style)
    : TListBox(panel, id, bounds, style, LBS_OWNERDRAWFIXED, true) {}

TCheckState TCheckListBox::State(int index) const {
  // The state lives in each item's data; an index out of range reads as unchecked.
  const LRESULT data = SendMessageA(handle_, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  if (data == LB_ERR) return TCheckState::Unchecked;
  return static_cast<TCheckState>(data);
}

void TCheckListBox::SetState(int index, TCheckState state) {
  SendMessageA(handle_, LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(state));
  RECT r;
  // Only that item's rectangle is repainted.
  if (SendMessageA(handle_, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)) != LB_ERR)
    InvalidateRect(handle_, &r, TRUE);
}

void TCheckListBox::Toggle(int index) {
  if (index < 0 || index >= Count()) return;
  // A grayed item becomes checked.
  SetState(index, State(index) == TCheckState::Checked ? TCheckState::Unchecked : TCheckState::Checked);
  // OnClickCheck runs only through Toggle; SetState alone raises nothing.
  if (OnClickCheck) OnClickCheck();
}

bool TCheckListBox::DrawItem(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  RECT r = item.rcItem;
  if (item.itemID == static_cast<UINT>(-1)) {
    if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &r);
    return true;
  }
  const int index = static_cast<int>(item.itemID);
  // The check box is a square as wide as the row is high.
  const int box = r.bottom - r.top;
  RECT boxRect = {r.left, r.top, r.left + box, r.bottom};
  FillRect(dc, &boxRect, GetSysColorBrush(COLOR_WINDOW));
  RECT glyph = {boxRect.left + 1, boxRect.top + 1, boxRect.right - 1, boxRect.bottom - 1};
  UINT flags = DFCS_BUTTONCHECK;
  switch (State(index)) {
    case TCheckState::Checked: flags |= DFCS_CHECKED; break;
    // Grayed replaces the flags entirely, drawing a checked three-state glyph.
    case TCheckState::Grayed: flags = DFCS_BUTTON3STATE | DFCS_CHECKED; break;
    case TCheckState::Unchecked: break;
  }
  DrawFrameControl(dc, &glyph, DFC_BUTTON, flags);

  RECT text = {boxRect.right + 1, r.top, r.right, r.bottom};
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  FillRect(dc, &text, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  const std::string name = Item(index);
  RECT inner = {text.left + 2, text.top, text.right, text.bottom};
  DrawTextA(dc, name.c_str(), static_cast<int>(name.size()), &inner,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &text);
  return true;
}

bool TCheckListBox::ControlMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // The list box handles the click first, so selection and focus move as usual before the
      // toggle is decided.
      result = CallOriginal(message, wParam, lParam);
      // A nonzero high word means the point is outside every item; the low word is the item index.
      const LRESULT hit = SendMessageA(handle_, LB_ITEMFROMPOINT, 0, lParam);
      // The cast to short keeps x signed.
      const int x = static_cast<short>(LOWORD(lParam));
      // Only a click within the check square toggles: with ItemHeight 16, x from 0 to 15; farther
      // right it only selects.
      if (HIWORD(hit) == 0 && x < style_.ItemHeight) Toggle(static_cast<int>(LOWORD(hit)));
      return true;
    }
    case WM_CHAR:
      if (wParam != ' ') return false;
      // Space toggles the item with the caret and is consumed, so the list box never handles it
      // itself.
      Toggle(static_cast<int>(SendMessageA(handle_, LB_GETCARETINDEX, 0, 0)));
      result = 0;
      return true;
  }
  return false;
}

// ---- TForm ----

TForm::TForm(const TFormStyle& style, HWND owner)
    : TPanel(*this, nullptr, TBounds{0, 0, style.ClientWidth, style.ClientHeight}),
      owner_(owner),
      font_(MakeFont(11, false)),
      boldFont_(MakeFont(11, true)) {
  WNDCLASSA wc = {};
  // The class is registered once per name; later forms with that name reuse it.
  if (!GetClassInfoA(Instance(), style.ClassName.c_str(), &wc)) {
    wc = WNDCLASSA{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = Instance();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // The window icon is the executable's resource 1.
    wc.hIcon = LoadIcon(Instance(), MAKEINTRESOURCE(1));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = style.ClassName.c_str();
    RegisterClassA(&wc);
  }
  const DWORD windowStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS;
  const DWORD exStyle = style.DialogFrame ? WS_EX_DLGMODALFRAME : 0;
  RECT r = {0, 0, style.ClientWidth, style.ClientHeight};
  AdjustWindowRectEx(&r, windowStyle, FALSE, exStyle);
  // this travels as the creation parameter; WindowProc stores it at WM_NCCREATE and sets handle_,
  // so handle_ is valid once this call returns.
  CreateWindowExA(exStyle, style.ClassName.c_str(), style.Caption.c_str(), windowStyle,
                  CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left, r.bottom - r.top, owner_,
                  nullptr, Instance(), this);
}

TForm::~TForm() {
  // handle_ is already null when the window was destroyed, because WindowProc clears it at
  // WM_NCDESTROY.
  if (handle_) DestroyWindow(handle_);
}

TPanel& TForm::AddPanel(TPanel* parent, TBounds bounds) {
  // The form owns every panel made here; a null parent means the form itself.
  panels_.push_back(std::make_unique<TPanel>(*this, parent ? parent : this, bounds));
  return *panels_.back();
}

void TForm::SetOwner(HWND owner) {
  owner_ = owner;
  // For a top-level window GWLP_HWNDPARENT sets the owner.
  SetWindowLongPtrA(handle_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
}

void TForm::SetCaption(const std::string& caption) { SetWindowTextA(handle_, caption.c_str()); }

std::string TForm::Caption() const { return WindowText(handle_); }

HFONT TForm::FontOf(int height, bool bold) {
  // Size 11 reuses the two fonts made in the constructor.
  if (height == 11) return bold ? BoldFont() : Font();
  // Each height and weight pair gets its own key: height 14 bold is 29.
  const int key = height * 2 + (bold ? 1 : 0);
  for (auto& f : otherFonts_)
    if (f.first == key) return static_cast<HFONT>(f.second.Get());
  otherFonts_.emplace_back(key, TGdiObject(MakeFont(height, bold)));
  return static_cast<HFONT>(otherFonts_.back().second.Get());
}

void TForm::SetPosition(int left, int top) {
  SetWindowPos(handle_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT TForm::WindowRect() const {
  RECT r = {};
  GetWindowRect(handle_, &r);
  return r;
}

void TForm::CentreOnScreen() {
  const RECT r = WindowRect();
  // Halves round toward zero: a screen 1024 wide and a window 400 wide give left 312.
  SetPosition((GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2,
              (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2);
}

void TForm::CentreOver(const TForm& other) {
  const RECT o = other.WindowRect();
  const RECT r = WindowRect();
  SetPosition(o.left + ((o.right - o.left) - (r.right - r.left)) / 2,
              o.top + ((o.bottom - o.top) - (r.bottom - r.top)) / 2);
}

TControl* TForm::ControlOf(HWND window) const {
  auto it = byHandle_.find(window);
  return it == byHandle_.end() ? nullptr : it->second;
}

void TForm::EnsureFocus() {
  if (!IsWindowVisible(handle_)) return;
  const HWND focus = GetFocus();
  // Focus already on a usable control of this form is kept.
  if (focus && IsChild(handle_, focus) && Usable(focus)) return;
  if (defaultButton_ && Usable(defaultButton_->Handle())) {
    ::SetFocus(defaultButton_->Handle());
    return;
  }
  // With no usable default button, focus goes to the first tab stop.
  if (HWND first = GetNextDlgTabItem(handle_, nullptr, FALSE)) ::SetFocus(first);
}

void TForm::Close() {
  // CloseQuery can refuse the close.
  if (!CloseQuery()) return;
  closing_ = true;
  // A modal form is hidden when its loop ends; others are hidden here.
  if (!modal_) ShowWindow(handle_, SW_HIDE);
}

namespace {

// The checked radio button of the group that holds radio (radio itself when none is).
HWND CheckedOfGroup(HWND form, HWND radio) {
  HWND h = radio;
  do {
    if (IsRadioButton(h) && SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED) return h;
    h = GetNextDlgGroupItem(form, h, FALSE);
  } while (h && h != radio);
  return radio;
}

// The next radio button of radio's group in the direction asked, skipping the labels
// between the buttons.
HWND NextRadio(HWND form, HWND radio, bool previous) {
  HWND h = GetNextDlgGroupItem(form, radio, previous ? TRUE : FALSE);
  while (h && h != radio && !IsRadioButton(h)) h = GetNextDlgGroupItem(form, h, previous ? TRUE : FALSE);
  return h;
}

// Tab and the arrow keys of radio groups, as a dialog moves them: Tab enters a group at
// its checked button; an arrow checks the next button of the group.
bool KeyNavigation(HWND form, const MSG& msg) {
  if (msg.message != WM_KEYDOWN) return false;
  // Only keys for this form or its children are handled.
  if (msg.hwnd != form && !IsChild(form, msg.hwnd)) return false;
  const HWND focus = GetFocus();
  if (msg.wParam == VK_TAB) {
    // Ctrl+Tab is left to the normal handling.
    if (GetKeyState(VK_CONTROL) & 0x8000) return false;
    const bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    // With focus outside the form, the search starts from the first tab stop.
    HWND next = GetNextDlgTabItem(form, focus && IsChild(form, focus) ? focus : nullptr, back);
    // With no tab stop the key is still consumed.
    if (!next) return true;
    // A radio group is entered at its checked button.
    if (IsRadioButton(next)) next = CheckedOfGroup(form, next);
    // A single-line edit entered by Tab has its whole text selected.
    if (IsClass(next, "Edit") && !(GetWindowLongA(next, GWL_STYLE) & ES_MULTILINE))
      SendMessageA(next, EM_SETSEL, 0, -1);
    SetFocus(next);
    return true;
  }
  const bool arrow = msg.wParam == VK_UP || msg.wParam == VK_DOWN || msg.wParam == VK_LEFT ||
                     msg.wParam == VK_RIGHT;
  if (arrow && focus && IsRadioButton(focus)) {
    const bool previous = msg.wParam == VK_UP || msg.wParam == VK_LEFT;
    HWND next = NextRadio(form, focus, previous);
    if (next && next != focus) {
      SetFocus(next);
      // BM_CLICK checks the button and sends BN_CLICKED, so moving by arrow runs the same handlers
      // as a click.
      if (SendMessageA(next, BM_GETCHECK, 0, 0) != BST_CHECKED) SendMessageA(next, BM_CLICK, 0, 0);
    }
    // An arrow on a radio button is always consumed, even when there is nowhere to move.
    return true;
  }
  return false;
}

}  // namespace

void TForm::ShowModal() {
  closing_ = false;
  modal_ = true;
  // Disabling the owner keeps input away from it while this form is modal.
  if (owner_) EnableWindow(owner_, FALSE);
  ShowWindow(handle_, SW_SHOW);
  SetForegroundWindow(handle_);
  SetActiveWindow(handle_);
  EnsureFocus();
  MSG msg;
  while (!closing_) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    // WM_QUIT ends this loop; it is posted again so the outer loop ends too.
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop outside
      break;
    }
    // A return of -1 is an error and also ends the loop.
    if (got < 0) break;
    // Own Tab and radio handling comes first so IsDialogMessageA never moves focus its own way.
    if (KeyNavigation(handle_, msg)) continue;
    // IsDialogMessageA handles Enter through DM_GETDEFID and Escape as IDCANCEL.
    if (IsDialogMessageA(handle_, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // The owner is enabled again before this form hides, so activation can return to it.
  if (owner_) EnableWindow(owner_, TRUE);
  ShowWindow(handle_, SW_HIDE);
  modal_ = false;
}

LRESULT CALLBACK TForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  // Messages before WM_NCCREATE find no form and get default handling.
  if (message == WM_NCCREATE) {
    form = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    form->handle_ = window;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  if (form == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    // Detaching sends later messages to default handling; the null handle_ keeps the destructor
    // from destroying the window again.
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    form->handle_ = nullptr;
    return DefWindowProcA(window, message, wParam, lParam);
  }
  try {
    return form->FormMessage(message, wParam, lParam);
  } catch (const std::exception& e) {
    ShowHandlerError(window, e.what());
    return 0;
  }
}

LRESULT TForm::FormMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // A control's notification carries its window; without one, IDCANCEL (as IsDialogMessageA
      // sends for Escape) calls EscapePressed.
      if (lParam != 0) {
        if (TControl* control = ControlOf(reinterpret_cast<HWND>(lParam)))
          control->Command(HIWORD(wParam));
      } else if (LOWORD(wParam) == IDCANCEL) {
        EscapePressed();
      }
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      // A control returning no brush leaves default colours.
      if (TControl* control = ControlOf(reinterpret_cast<HWND>(lParam)))
        if (HBRUSH brush = control->CtlColor(reinterpret_cast<HDC>(wParam)))
          return reinterpret_cast<LRESULT>(brush);
      break;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (TControl* control = ControlOf(item->hwndItem))
        if (control->DrawItem(*item)) return TRUE;
      break;
    }
    case WM_MEASUREITEM:
      // Sent while a list is created; its item height is set right after.
      reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 13;
      return TRUE;
    case DM_GETDEFID: {
      // Enter presses the focused push button, otherwise the default one.
      const HWND focus = GetFocus();
      if (focus && IsChild(handle_, focus) && IsPushButton(focus) && Usable(focus))
        return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
      // The default button is offered even when hidden or disabled; TButton::Command then ignores
      // the click.
      if (defaultButton_) return MAKELRESULT(defaultButton_->Id(), DC_HASDEFID);
      return 0;
    }
    case WM_CLOSE:
      // The close box and Alt+F4 go through Close, so CloseQuery applies and the window is hidden,
      // not destroyed.
      Close();
      return 0;
    case WM_ACTIVATE:
      // Focus is remembered on deactivation and restored on activation, or found afresh by
      // EnsureFocus when that control is gone or unusable.
      if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus && IsChild(handle_, focus)) lastFocus_ = focus;
      } else {
        if (lastFocus_ && IsWindow(lastFocus_) && IsChild(handle_, lastFocus_) && Usable(lastFocus_))
          ::SetFocus(lastFocus_);
        else
          EnsureFocus();
      }
      return 0;
  }
  return DefWindowProcA(handle_, message, wParam, lParam);
}
