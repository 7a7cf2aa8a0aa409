// The form layer of setup's windows: a top-level form and the controls its pages are made
// of, over plain Win32.
//
// Every control is one real window of a standard class (BUTTON, STATIC, EDIT, LISTBOX,
// COMBOBOX), a direct child of its form, so dialog navigation, screen readers and test
// drivers see an ordinary Windows window. Panels and group boxes are containers for place
// and visibility only: a control's position is relative to its panel, and it is shown when
// its own flag and every panel above it say so. Tab order is creation order; a form creates
// its controls in the order of its layout.
//
// One static window procedure serves every form: it maps the form's handle to its object,
// and a notification from a control to the control's object, whose handler carries the
// event's name (OnClick, OnChange, OnClickCheck). The few controls that must see their own
// messages (memos, the check list) are subclassed through one more static procedure that
// maps the same way. A handler that throws has its error shown in a message box; the
// message loop goes on.
//
// Ownership: a form owns its controls, panels, fonts and brushes; a control owns what it
// shows (bitmaps, icons). Forms are made once and shown modally as often as needed:
// closing hides the form, destroying the object destroys the window.
#pragma once

#include <windows.h>
#include <objbase.h>  // Handles_win.h's COM owners need it under WIN32_LEAN_AND_MEAN

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "setup/base/Handles_win.h"

struct TIconTraits {
  using Type = HICON;
  static Type None() { return nullptr; }
  static void Close(Type h) { DestroyIcon(h); }
};
using TIconOwner = THandleOwner<TIconTraits>;  // LoadImageA(..., IMAGE_ICON, ...), not shared

// Place and size in pixels, relative to the panel (or form client area) that holds it.
struct TBounds {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

class TForm;
class TControl;

// A container for place and visibility; not a window. The form itself is the root.
class TPanel {
 public:
  TPanel(TForm& form, TPanel* parent, TBounds bounds);
  TPanel(const TPanel&) = delete;
  TPanel& operator=(const TPanel&) = delete;

  void SetVisible(bool visible);
  bool Visible() const { return visible_; }
  // Visible and so is every panel above it.
  bool Shown() const;
  // Form client coordinates of a point given relative to this panel.
  POINT Origin() const;
  TBounds Bounds() const { return bounds_; }
  TForm& Form() const { return form_; }

 private:
  friend class TControl;
  void UpdateShown();

  TForm& form_;
  TPanel* parent_;
  TBounds bounds_;
  bool visible_ = true;
  std::vector<TPanel*> panels_;
  std::vector<TControl*> controls_;
};

// What every control has: a window, an id, a panel, its own visible flag.
class TControl {
 public:
  virtual ~TControl();
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  HWND Handle() const { return handle_; }
  int Id() const { return id_; }
  TForm& Form() const { return form_; }

  virtual void SetText(const std::string& text);
  std::string Text() const;
  // The control's own flag; it shows when its panels are shown too.
  void SetVisible(bool visible);
  bool Visible() const { return visible_; }
  void SetEnabled(bool enabled);
  bool Enabled() const;
  void SetFocus();
  bool Focused() const;
  void SetFont(HFONT font);
  // Moves the control, relative to its panel.
  void SetBounds(TBounds bounds);
  TBounds Bounds() const { return bounds_; }

 protected:
  TControl(TPanel& panel, int id, TBounds bounds);
  // Creates the window; subclass: the control's messages pass ControlMessage first.
  void Create(const char* windowClass, DWORD style, DWORD exStyle, const std::string& text,
              bool subclass = false);

  // Notifications from the form's window procedure.
  virtual void Command(WORD /*code*/) {}
  virtual HBRUSH CtlColor(HDC /*dc*/) { return nullptr; }  // null: the system's colours
  virtual bool DrawItem(const DRAWITEMSTRUCT& /*item*/) { return false; }
  // Messages of a subclassed control; true when handled (result set).
  virtual bool ControlMessage(UINT /*message*/, WPARAM, LPARAM, LRESULT& /*result*/) {
    return false;
  }
  LRESULT CallOriginal(UINT message, WPARAM wParam, LPARAM lParam);
  void ShowWindowAsFlags();

  TForm& form_;
  TPanel& panel_;
  int id_;
  TBounds bounds_;
  HWND handle_ = nullptr;
  bool visible_ = true;

 private:
  friend class TForm;
  friend class TPanel;
  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  WNDPROC original_ = nullptr;
};

enum class TAlignment { Left, Center, Right };

struct TLabelStyle {
  bool WordWrap = true;       // false: one line, cut at the right edge
  bool AutoSize = false;      // the label takes the size of its text
  bool Transparent = false;   // what lies below shows through
  bool Bold = false;
  bool NoPrefix = false;      // '&' is an ordinary character (names, folders, values)
  bool PathEllipsis = false;  // one line; a path too long for it loses its middle to "..."
  TAlignment Alignment = TAlignment::Left;
};

class TLabel : public TControl {
 public:
  TLabel(TPanel& panel, int id, TBounds bounds, TLabelStyle style = {});
  void SetText(const std::string& text) override;
  void SetColor(COLORREF color);
  COLORREF Color() const { return color_; }

 protected:
  HBRUSH CtlColor(HDC dc) override;

 private:
  void Fit();
  void InvalidateBelow();
  TLabelStyle style_;
  COLORREF color_;
};

class TButton : public TControl {
 public:
  TButton(TPanel& panel, int id, TBounds bounds, const std::string& text = "");
  std::function<void()> OnClick;

 protected:
  void Command(WORD code) override;
};

// Check box and radio button: the state flips as the user clicks, then OnClick runs.
class TCheckBox : public TControl {
 public:
  TCheckBox(TPanel& panel, int id, TBounds bounds, const std::string& text = "");
  bool Checked() const;
  void SetChecked(bool checked);
  std::function<void()> OnClick;

 protected:
  TCheckBox(TPanel& panel, int id, TBounds bounds, const std::string& text, DWORD style, bool bold);
  void Command(WORD code) override;
};

// groupStart: the first button of a group of radio buttons (arrow keys move within it).
class TRadioButton : public TCheckBox {
 public:
  TRadioButton(TPanel& panel, int id, TBounds bounds, bool groupStart, bool bold = false);
};

// A frame with a caption that holds controls: they are placed relative to it and shown
// with it.
class TGroupBox : public TControl {
 public:
  TGroupBox(TPanel& panel, int id, TBounds bounds, bool boldCaption);
  TPanel& Inner() { return *inner_; }

 private:
  TPanel* inner_;
};

enum class TBevelShape { Frame, BottomLine, VerticalLine };

class TBevel : public TControl {
 public:
  TBevel(TPanel& panel, int id, TBounds bounds, TBevelShape shape);
};

// A picture (bitmap of the control's size, owned) or an icon (owned when given so).
class TImage : public TControl {
 public:
  enum class TKind { Picture, Icon };
  TImage(TPanel& panel, int id, TBounds bounds, TKind kind, bool clickable = false);
  // Picture: source stretched over the whole image.
  void StretchFrom(HDC source, int width, int height);
  // Icon: shows icon (null: nothing) and owns it.
  void SetIcon(TIconOwner icon);
  HICON Icon() const { return icon_.Get(); }
  std::function<void()> OnClick;

 protected:
  void Command(WORD code) override;

 private:
  TKind kind_;
  TGdiObject bitmap_;
  TIconOwner icon_;
};

// Read-only text with scroll bars.
class TMemo : public TControl {
 public:
  TMemo(TPanel& panel, int id, TBounds bounds, bool horizontalScroll);
  void Clear();
  void AddLine(const std::string& line);
  void SetLines(const std::vector<std::string>& lines);

 protected:
  bool ControlMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};

class TEdit : public TControl {
 public:
  TEdit(TPanel& panel, int id, TBounds bounds, int fontHeight = 0);
  std::function<void()> OnChange;  // also when the program sets the text

 protected:
  void Command(WORD code) override;
};

struct TListBoxStyle {
  int ItemHeight = 13;
  bool Sorted = false;
  bool IntegralHeight = false;
};

class TListBox : public TControl {
 public:
  TListBox(TPanel& panel, int id, TBounds bounds, TListBoxStyle style = {});
  void Clear();
  int Add(const std::string& text);  // the new item's index
  int Count() const;
  std::string Item(int index) const;
  int ItemIndex() const;  // -1: none
  void SetItemIndex(int index);
  std::function<void()> OnClick;  // the selection moved (mouse or keyboard)

 protected:
  TListBox(TPanel& panel, int id, TBounds bounds, TListBoxStyle style, DWORD extraStyle,
           bool subclass);
  void Command(WORD code) override;
  TListBoxStyle style_;
};

enum class TCheckState { Unchecked, Checked, Grayed };

// A list whose items carry a check box; a grey item shows a checked box in grey.
// The box flips on a click into it or on Space; OnClickCheck runs after the flip.
class TCheckListBox : public TListBox {
 public:
  TCheckListBox(TPanel& panel, int id, TBounds bounds, TListBoxStyle style = {});
  TCheckState State(int index) const;
  void SetState(int index, TCheckState state);
  bool Checked(int index) const { return State(index) == TCheckState::Checked; }
  // What a user's click does: unchecked and grey become checked, checked unchecked.
  void Toggle(int index);
  std::function<void()> OnClickCheck;

 protected:
  bool DrawItem(const DRAWITEMSTRUCT& item) override;
  bool ControlMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};

// Window settings of a form.
struct TFormStyle {
  std::string ClassName;      // the window class, registered once per name
  std::string Caption;
  int ClientWidth = 0;
  int ClientHeight = 0;
  bool DialogFrame = false;   // a dialog's frame; otherwise a single border
};

class TForm : public TPanel {
 public:
  explicit TForm(const TFormStyle& style, HWND owner = nullptr);
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  HWND Handle() const { return handle_; }
  // The window disabled while this form is shown modally, and above which it stays.
  void SetOwner(HWND owner);
  void SetCaption(const std::string& caption);
  std::string Caption() const;

  // Creates a control of type T on panel (null: the form) and keeps it.
  template <typename T, typename... Args>
  T& Add(TPanel* panel, Args&&... args) {
    auto control = std::make_unique<T>(panel ? *panel : *this, std::forward<Args>(args)...);
    T& result = *control;
    controls_.push_back(std::move(control));
    return result;
  }
  TPanel& AddPanel(TPanel* parent, TBounds bounds);

  // Shows the form and runs its messages until Close; the owner is disabled meanwhile.
  void ShowModal();
  // Ends the modal showing when CloseQuery allows it (the close box goes the same way).
  void Close();
  // Top-left corner in screen coordinates; the window's outer size.
  void SetPosition(int left, int top);
  RECT WindowRect() const;
  void CentreOnScreen();
  void CentreOver(const TForm& other);

  // Enter presses this button (unless the focus is on another push button).
  void SetDefaultButton(TButton* button) { defaultButton_ = button; }
  // Focus where a user expects it after controls were hidden: a shown, enabled focused
  // control keeps it; otherwise the default button, else the first tab stop.
  void EnsureFocus();

  HFONT Font() const { return static_cast<HFONT>(font_.Get()); }
  HFONT BoldFont() const { return static_cast<HFONT>(boldFont_.Get()); }
  // "MS Sans Serif" of height pixels, east-European character set; kept by the form.
  HFONT FontOf(int height, bool bold);

 protected:
  // The close box, Escape and Close ask this first; false keeps the form open.
  virtual bool CloseQuery() { return true; }
  // Escape: the close box by default.
  virtual void EscapePressed() { Close(); }

 private:
  friend class TControl;
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT FormMessage(UINT message, WPARAM wParam, LPARAM lParam);
  TControl* ControlOf(HWND window) const;

  HWND handle_ = nullptr;
  HWND owner_;
  bool modal_ = false;
  bool closing_ = false;
  HWND lastFocus_ = nullptr;
  TButton* defaultButton_ = nullptr;
  TGdiObject font_;
  TGdiObject boldFont_;
  std::vector<std::pair<int, TGdiObject>> otherFonts_;  // height * 2 + bold
  std::vector<std::unique_ptr<TPanel>> panels_;
  std::vector<std::unique_ptr<TControl>> controls_;
  std::map<HWND, TControl*> byHandle_;
};

// Shows an error caught in an event handler (the message loop goes on).
void ShowHandlerError(HWND owner, const char* text);
