// The form layer under wine: controls are standard windows placed through their panels,
// panels show and hide what they hold, the check list keeps its states, and the keyboard
// moves as in any dialog (Tab order, radio groups, Enter, Escape). Keys are posted to the
// focused window while the form runs modally, as the system would deliver them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "setup/ui/FolderControls_win.h"
#include "setup/ui/Forms_win.h"
#include "tests/win/setup_system_testutil.h"

namespace {

// GetClassNameA cuts names longer than the 64-byte buffer, which is ample for the standard classes
// compared below ("Static", "Button", "Edit", "ListBox", "ComboBox").
std::string ClassOf(HWND w) {
  char buffer[64] = {};
  GetClassNameA(w, buffer, sizeof buffer);
  return buffer;
}

// Client coordinates of a control in its form.
RECT PlaceOf(const TForm& form, const TControl& control) {
  // GetWindowRect gives screen coordinates; MapWindowPoints, with a null source, treats the RECT
  // as two POINTs and moves both corners into the form's client area, so the result can be set
  // against the sum of the TBounds offsets of the control and its panels.
  RECT r;
  GetWindowRect(control.Handle(), &r);
  MapWindowPoints(nullptr, form.Handle(), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Counts the close queries and Escape presses so the keyboard tests can check whether a key
// reached the form; allowClose is what CloseQuery answers. In the close test below, an Escape that
// is refused and a Close from Back that is allowed give two queries.
class TTestForm : public TForm {
 public:
  TTestForm() : TForm(TFormStyle{"ParvaneTestForm", "Test", 300, 200, false}) {}
  int closeQueries = 0;
  int escapes = 0;
  bool allowClose = true;

 protected:
  bool CloseQuery() override {
    ++closeQueries;
    return allowClose;
  }
  void EscapePressed() override {
    ++escapes;
    // The base handling still runs; only the count is added.
    TForm::EscapePressed();
  }
};

// Posts each key (down and up) to the window that has the focus when its turn comes, one
// key a timer tick: posted keys are handled before the next tick, so each key finds the
// focus where the one before left it. focusBefore records where each key went.
struct TKeyScript {
  // keys are used in order through next; form is the target when nothing has the focus and the
  // target of the late WM_CLOSE; focusBefore holds one control id per key sent (0 for no focus);
  // idleTicks counts the ticks after the last key.
  std::vector<WPARAM> keys;
  size_t next = 0;
  HWND form = nullptr;
  std::vector<int> focusBefore;
  int idleTicks = 0;
};
// A timer with no window passes no user data to its procedure, so the running script is reached
// through this global, which RunWithKeys sets and clears.
TKeyScript* gScript = nullptr;
// Lies above every 8-bit key code, so it can be tested with & and removed with & 0xFF: kAlt + 'b'
// is 0x10062, which posts 'b' (0x62).
constexpr WPARAM kAlt = 0x10000;  // added to a letter: Alt+letter

VOID CALLBACK KeyTick(HWND, UINT, UINT_PTR id, DWORD) {
  // A tick that arrives after RunWithKeys has returned finds no script and stops its own timer.
  if (gScript == nullptr) {
    KillTimer(nullptr, id);
    return;
  }
  // idleTicks only grows, so the test against 20 holds on exactly one tick: about 600 ms after the
  // last key at 30 ms a tick.
  if (gScript->next >= gScript->keys.size()) {
    // Keys that failed to close the form must not leave the test waiting: the close box,
    // once, after the keys ran out (the test's expectations then fail).
    if (++gScript->idleTicks == 20) PostMessageA(gScript->form, WM_CLOSE, 0, 0);
    return;
  }
  const WPARAM vk = gScript->keys[gScript->next++];
  HWND focus = GetFocus();
  // The focus is read before the key is posted, so entry i says which control key i was sent to.
  gScript->focusBefore.push_back(focus ? GetDlgCtrlID(focus) : 0);
  if (!focus) focus = gScript->form;
  if (vk & kAlt) {  // Alt held: the system's character message of the letter
    // Bit 29 of lParam is the context code that marks Alt as held; wParam is the letter itself.
    PostMessageA(focus, WM_SYSCHAR, vk & 0xFF, static_cast<LPARAM>(1) << 29);
    return;
  }
  PostMessageA(focus, WM_KEYDOWN, vk, 0);  // Space becomes ' ' through TranslateMessage
  // 0xC0000000 sets the previous-state and transition bits that a key release carries.
  PostMessageA(focus, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000000));
}

// The timer has no window, so it is known only by the id SetTimer returns; ShowModal's message
// loop dispatches its WM_TIMER to KeyTick. Once the form closes, the timer is killed and the
// global cleared before the local script goes away.
std::vector<int> RunWithKeys(TForm& form, std::vector<WPARAM> keys) {
  TKeyScript script{std::move(keys), 0, form.Handle(), {}, 0};
  gScript = &script;
  const UINT_PTR timer = SetTimer(nullptr, 0, 30, KeyTick);
  form.ShowModal();
  KillTimer(nullptr, timer);
  gScript = nullptr;
  return script.focusBefore;
}

// The expected places add up the offsets through the panels: the label lies at outer 3 + inner 10
// + own 8 = 21 and 3 + 20 + 4 = 27. The control in the group box is placed from the box's own
// corner, at 3 + 8 and 103 + 18.
TEST(FormLayer, ControlsAreStandardWindowsPlacedThroughTheirPanels) {
  TTestForm form;
  TPanel& outer = form.AddPanel(nullptr, TBounds{3, 3, 200, 150});
  TPanel& inner = form.AddPanel(&outer, TBounds{10, 20, 100, 100});
  auto& label = form.Add<TLabel>(&inner, 201, TBounds{8, 4, 80, 13});
  auto& button = form.Add<TButton>(&inner, 202, TBounds{8, 30, 75, 23}, "&Go");
  auto& group = form.Add<TGroupBox>(&outer, 203, TBounds{0, 100, 150, 44}, true);
  auto& inGroup = form.Add<TLabel>(&group.Inner(), 204, TBounds{8, 18, 50, 13});
  auto& edit = form.Add<TEdit>(nullptr, 205, TBounds{210, 10, 80, 21});
  auto& memo = form.Add<TMemo>(nullptr, 206, TBounds{210, 40, 80, 60}, true);
  auto& list = form.Add<TListBox>(nullptr, 207, TBounds{210, 110, 80, 40});
  auto& combo = form.Add<TDriveComboBox>(nullptr, 208, TBounds{210, 160, 80, 22}, 13);

  struct Case {
    const TControl* control;
    const char* cls;
    LONG left, top;
  } cases[] = {
      {&label, "Static", 3 + 10 + 8, 3 + 20 + 4},  {&button, "Button", 21, 53},
      {&group, "Button", 3, 103},                  {&inGroup, "Static", 3 + 8, 103 + 18},
      {&edit, "Edit", 210, 10},                    {&memo, "Edit", 210, 40},
      {&list, "ListBox", 210, 110},                {&combo, "ComboBox", 210, 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control->Id());
    // Nesting changes only the position: whatever panel holds a control, its parent window is the
    // form, and its id finds it there.
    EXPECT_EQ(GetParent(c.control->Handle()), form.Handle());
    EXPECT_EQ(GetDlgItem(form.Handle(), c.control->Id()), c.control->Handle());
    EXPECT_STREQ(ClassOf(c.control->Handle()).c_str(), c.cls);
    const RECT r = PlaceOf(form, *c.control);
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.top, c.top);
  }
  // Bytes above 0x7F must come back unchanged through the ANSI window text.
  label.SetText("Texts \x8A\x9E stay Windows-1250");
  EXPECT_EQ(label.Text(), "Texts \x8A\x9E stay Windows-1250");
  memo.SetLines({"", "one", "two"});
  // SetLines joins with CR LF and adds no separator at the end; the leading empty line gives the
  // text a leading "\r\n". AddLine puts a separator before the new line.
  EXPECT_EQ(memo.Text(), "\r\none\r\ntwo");
  memo.AddLine("three");
  EXPECT_EQ(memo.Text(), "\r\none\r\ntwo\r\nthree");
  EXPECT_EQ(form.Caption(), "Test");
}

TEST(FormLayer, PanelsShowWhatTheyHoldAndKeepEachControlsOwnFlag) {
  TTestForm form;
  TPanel& outer = form.AddPanel(nullptr, TBounds{0, 0, 200, 150});
  TPanel& inner = form.AddPanel(&outer, TBounds{0, 0, 100, 100});
  auto& a = form.Add<TLabel>(&inner, 201, TBounds{0, 0, 50, 13});
  auto& b = form.Add<TButton>(&inner, 202, TBounds{0, 20, 50, 23});
  auto& group = form.Add<TGroupBox>(&inner, 203, TBounds{0, 50, 100, 40}, false);
  auto& c = form.Add<TButton>(&group.Inner(), 204, TBounds{5, 15, 50, 20});
  ShowWindow(form.Handle(), SW_SHOWNA);
  // Reads only the control's own WS_VISIBLE bit, that is, what the panel layer last applied to
  // that window.
  auto shown = [](const TControl& x) { return (GetWindowLongA(x.Handle(), GWL_STYLE) & WS_VISIBLE) != 0; };

  EXPECT_TRUE(shown(a) && shown(b) && shown(c));
  b.SetVisible(false);
  outer.SetVisible(false);
  // Hiding the outer panel reaches controls two levels down (a, b) and three levels down (c,
  // through the inner panel and the group box's inner panel).
  EXPECT_FALSE(shown(a) || shown(b) || shown(c));
  a.SetVisible(true);  // its own flag; the panel still hides it
  EXPECT_FALSE(shown(a));
  // Showing the outer panel again returns each control to its own flag: a shown, b hidden, c
  // shown.
  outer.SetVisible(true);
  EXPECT_TRUE(shown(a));
  EXPECT_FALSE(shown(b));  // hidden by its own flag
  EXPECT_TRUE(shown(c));
  inner.SetVisible(false);
  EXPECT_FALSE(shown(c));
  ShowWindow(form.Handle(), SW_HIDE);
}

TEST(FormLayer, LabelsSizeThemselvesAndKeepTheirColour) {
  TTestForm form;
  TLabelStyle autoSize;
  autoSize.AutoSize = true;
  autoSize.WordWrap = false;
  autoSize.Bold = true;
  // The 10 by 10 bounds are only a start; with AutoSize the width follows the text while the left
  // edge stays at 8.
  auto& label = form.Add<TLabel>(nullptr, 201, TBounds{8, 8, 10, 10}, autoSize);
  label.SetText("A");
  const RECT small = PlaceOf(form, label);
  label.SetText("A much longer caption than before");
  const RECT large = PlaceOf(form, label);
  EXPECT_GT(large.right - large.left, small.right - small.left);
  EXPECT_EQ(large.left, 8);
  EXPECT_GT(large.bottom - large.top, 0);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(label.Handle(), WM_GETFONT, 0, 0)), form.BoldFont());

  TLabelStyle wrapped;
  auto& wrap = form.Add<TLabel>(nullptr, 202, TBounds{8, 40, 60, 13}, wrapped);
  wrap.SetColor(RGB(255, 0, 0));
  EXPECT_EQ(wrap.Color(), RGB(255, 0, 0));
  LOGFONTA lf = {};
  GetObjectA(form.Font(), sizeof lf, &lf);
  // A negative lfHeight gives the character height in pixels, without the internal leading.
  EXPECT_EQ(lf.lfHeight, -11);
  EXPECT_EQ(lf.lfCharSet, EASTEUROPE_CHARSET);
  EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
}

TEST(FormLayer, CheckListFlipsOnClickAndSpaceAndGreyTurnsChecked) {
  TTestForm form;
  auto& list = form.Add<TCheckListBox>(nullptr, 201, TBounds{8, 8, 200, 121},
                                       TListBoxStyle{13, false, true});
  for (const char* name : {"Program", "Help", "Samples"}) list.Add(name);
  list.SetState(1, TCheckState::Checked);
  list.SetState(2, TCheckState::Grayed);
  std::vector<int> clicks;
  list.OnClickCheck = [&] { clicks.push_back(list.ItemIndex()); };
  ShowWindow(form.Handle(), SW_SHOWNA);

  struct Case {
    int item;
    bool inBox;  // click into the box, else on the name
    TCheckState before, after;
  } cases[] = {
      {0, true, TCheckState::Unchecked, TCheckState::Checked},
      {0, true, TCheckState::Checked, TCheckState::Unchecked},
      {1, false, TCheckState::Checked, TCheckState::Checked},  // the name only selects
      {2, true, TCheckState::Grayed, TCheckState::Checked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    ASSERT_EQ(list.State(c.item), c.before);
    // The y, item * 13 + 6, is the middle of a row when rows are 13 pixels high, matching the 13
    // in the list's style; x 5 falls into the box, x 60 onto the name. For item 2 the click is at
    // (5, 32).
    const LPARAM at = MAKELPARAM(c.inBox ? 5 : 60, c.item * 13 + 6);
    SendMessageA(list.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(list.Handle(), WM_LBUTTONUP, 0, at);
    EXPECT_EQ(list.State(c.item), c.after);
    EXPECT_EQ(list.ItemIndex(), c.item);
  }
  // OnClickCheck fires only for clicks into the box: twice for item 0 and once for item 2; the
  // click on the name of item 1 fires nothing.
  EXPECT_EQ(clicks, (std::vector<int>{0, 0, 2}));

  SendMessageA(list.Handle(), WM_CHAR, ' ', 0);  // item 2 has the caret
  EXPECT_EQ(list.State(2), TCheckState::Unchecked);
  EXPECT_EQ(list.Item(1), "Help");
  EXPECT_EQ(list.Count(), 3);
  ShowWindow(form.Handle(), SW_HIDE);
}

TEST(FormLayer, RadioButtonsOfOneGroupExcludeEachOtherOnly) {
  TTestForm form;
  // The third argument is true on a1 and b1, the first of each pair; clicking a2 clears a1 but
  // leaves b1, which shows the pairs are separate groups. The label between a1 and a2 does not
  // split the first group.
  auto& a1 = form.Add<TRadioButton>(nullptr, 201, TBounds{8, 8, 100, 17}, true, true);
  form.Add<TLabel>(nullptr, 202, TBounds{26, 26, 100, 13});
  auto& a2 = form.Add<TRadioButton>(nullptr, 203, TBounds{8, 48, 100, 17}, false);
  auto& b1 = form.Add<TRadioButton>(nullptr, 204, TBounds{150, 8, 100, 17}, true);
  auto& b2 = form.Add<TRadioButton>(nullptr, 205, TBounds{150, 48, 100, 17}, false);
  int clicks = 0;
  a2.OnClick = [&] { ++clicks; };
  a1.SetChecked(true);
  b1.SetChecked(true);
  // BM_CLICK goes through the button's own press and release, so OnClick runs exactly once.
  SendMessageA(a2.Handle(), BM_CLICK, 0, 0);
  EXPECT_FALSE(a1.Checked());
  EXPECT_TRUE(a2.Checked());
  EXPECT_TRUE(b1.Checked());
  EXPECT_FALSE(b2.Checked());
  EXPECT_EQ(clicks, 1);
}

// A small page of every kind of control that takes the focus, in layout order.
struct TKeyboardForm : TTestForm {
  // Member initializers run in declaration order, after TTestForm is built, so the controls are
  // created in this order; the Tab test shows that this order is also the Tab order.
  TEdit& edit = Add<TEdit>(nullptr, 201, TBounds{8, 8, 100, 21});
  TLabel& hiddenHolder = Add<TLabel>(nullptr, 202, TBounds{8, 32, 100, 13});
  TButton& hidden = Add<TButton>(nullptr, 203, TBounds{8, 48, 75, 23}, "Hidden");
  TRadioButton& r1 = Add<TRadioButton>(nullptr, 204, TBounds{8, 80, 100, 17}, true);
  TLabel& between = Add<TLabel>(nullptr, 205, TBounds{26, 98, 100, 13});
  TRadioButton& r2 = Add<TRadioButton>(nullptr, 206, TBounds{8, 112, 100, 17}, false);
  TMemo& memo = Add<TMemo>(nullptr, 207, TBounds{150, 8, 100, 60}, false);
  TButton& back = Add<TButton>(nullptr, 208, TBounds{60, 170, 75, 23}, "&Back");
  TButton& next = Add<TButton>(nullptr, 209, TBounds{140, 170, 75, 23}, "&Next");
  std::vector<std::string> events;
  TKeyboardForm() {
    // The hidden button sits between the edit and the radio group, so Tab has something to skip.
    hidden.SetVisible(false);
    r1.SetChecked(true);
    // Makes Enter from the edit or the memo press Next.
    SetDefaultButton(&next);
    next.OnClick = [this] { events.push_back("next"); Close(); };
    back.OnClick = [this] { events.push_back("back"); Close(); };
    r2.OnClick = [this] { events.push_back("r2"); };
    // The first key of each script starts from the edit, so the first recorded id is 201.
    edit.SetFocus();
  }
};

TEST(FormLayer, TabFollowsTheLayoutAndSkipsHiddenControls) {
  TKeyboardForm form;
  const std::vector<int> order =
      RunWithKeys(form, {VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_TAB, ' '});
  // edit, radio group, memo, back, next, edit again, ... the hidden button never.
  EXPECT_EQ(order, (std::vector<int>{201, 204, 207, 208, 209, 201, 204, 207, 208}));
  EXPECT_EQ(form.events, (std::vector<std::string>{"back"}));
}

TEST(FormLayer, TabEntersARadioGroupAtItsCheckedButtonAndArrowsSkipLabels) {
  TKeyboardForm form;
  form.r2.SetChecked(true);
  form.r1.SetChecked(false);
  form.r1.OnClick = [&] { form.events.push_back("r1"); };
  // Tab to the group (lands on r2), Up checks r1 past the label, Enter presses Next.
  RunWithKeys(form, {VK_TAB, VK_UP, VK_RETURN});
  EXPECT_EQ(form.events, (std::vector<std::string>{"r1", "next"}));
  EXPECT_TRUE(form.r1.Checked());
  EXPECT_FALSE(form.r2.Checked());
}

TEST(FormLayer, EnterEscapeAndSpaceAsInAnyDialog) {
  struct Case {
    const char* name;
    std::vector<WPARAM> keys;
    std::vector<std::string> events;
    int escapes;
  } cases[] = {
      {"Enter in the edit presses the default button", {VK_RETURN}, {"next"}, 0},
      {"Enter in the read-only memo too", {VK_TAB, VK_TAB, VK_RETURN}, {"next"}, 0},
      {"Enter on a focused push button presses it", {VK_TAB, VK_TAB, VK_TAB, VK_RETURN}, {"back"}, 0},
      {"Space presses the focused button", {VK_TAB, VK_TAB, VK_TAB, VK_TAB, ' '}, {"next"}, 0},
      {"Escape asks to close", {VK_ESCAPE}, {}, 1},
      {"Escape from the memo as well", {VK_TAB, VK_TAB, VK_ESCAPE}, {}, 1},
      {"Alt+B presses &Back", {kAlt + 'b'}, {"back"}, 0},
      {"Alt+N presses &Next from the memo", {VK_TAB, VK_TAB, kAlt + 'n'}, {"next"}, 0},
  };
  // Every case needs its own form, because each script ends by closing it. Three Tabs from the
  // edit reach 208 (Back); four reach 209 (Next).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TKeyboardForm form;
    RunWithKeys(form, c.keys);
    EXPECT_EQ(form.events, c.events);
    EXPECT_EQ(form.escapes, c.escapes);
    // Holds for each case, including the Escape cases, where no button ran.
    EXPECT_FALSE(IsWindowVisible(form.Handle()));
  }
}

TEST(FormLayer, CloseQueryCanKeepTheFormOpen) {
  TKeyboardForm form;
  form.allowClose = false;
  int rounds = 0;
  form.back.OnClick = [&] {
    ++rounds;
    form.allowClose = true;
    form.Close();
  };
  // Escape is refused; then Shift-less Tab x3 to Back and Space closes for real.
  RunWithKeys(form, {VK_ESCAPE, VK_TAB, VK_TAB, VK_TAB, ' '});
  EXPECT_EQ(rounds, 1);
  // One query refuses the Escape and one allows the Close in Back's handler. Had Escape closed the
  // form, Back would never have run and rounds would be 0.
  EXPECT_EQ(form.closeQueries, 2);
}

TEST(FormLayer, DirectoryListShowsTheWayDownAndTheSubFolders) {
  const std::string root = systest::WorkDir() + "\\tree";
  systest::RemoveTree(root);
  // The empty suffix creates the root first, and Alpha is created before Alpha\inner; each folder
  // needs its parent to exist already.
  for (const char* f : {"", "\\beta", "\\Alpha", "\\Alpha\\inner", "\\gamma"})
    CreateDirectoryA((root + f).c_str(), nullptr);
  TTestForm form;
  auto& tree = form.Add<TDirectoryListBox>(nullptr, 201, TBounds{8, 8, 200, 153}, 16);
  std::vector<std::string> changes;
  tree.OnChange = [&] { changes.push_back(tree.Directory()); };

  // The trailing backslash is not kept: Directory() gives the root without it.
  ASSERT_TRUE(tree.SetDirectory(root + "\\"));
  EXPECT_EQ(tree.Directory(), root);
  const int n = tree.Count();
  ASSERT_GE(n, 4);
  // The list ends with the sub-folders in alphabetical order. Before them comes the last part of
  // the path, "tree". Item 0 is the drive's root, the first three characters of the path: letter,
  // colon and backslash.
  EXPECT_EQ(tree.Item(n - 3), "Alpha");
  EXPECT_EQ(tree.Item(n - 2), "beta");
  EXPECT_EQ(tree.Item(n - 1), "gamma");
  EXPECT_EQ(tree.Item(n - 4), "tree");
  EXPECT_EQ(tree.Item(0), root.substr(0, 3));
  EXPECT_EQ(tree.Drive(), root[0]);

  // A double click on a sub-folder opens it; on the root item, the root.
  tree.SetItemIndex(n - 3);
  // The double click reaches the form as the LBN_DBLCLK notification a list box sends its parent,
  // carrying id 201 and the list's handle.
  SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(201, LBN_DBLCLK),
               reinterpret_cast<LPARAM>(tree.Handle()));
  EXPECT_EQ(tree.Directory(), root + "\\Alpha");
  EXPECT_EQ(tree.Item(tree.Count() - 1), "inner");

  // Failed calls leave the directory as it was and raise no change, and SetDrive with the current
  // drive raises none either. So the changes at the end are just the three real moves: root, Alpha
  // and the drive's root.
  EXPECT_FALSE(tree.SetDirectory(root + "\\missing"));
  EXPECT_FALSE(tree.SetDirectory(""));
  EXPECT_EQ(tree.Directory(), root + "\\Alpha");
  EXPECT_TRUE(tree.SetDrive(root[0]));  // the current drive: nothing changes
  EXPECT_EQ(tree.Directory(), root + "\\Alpha");
  tree.SetItemIndex(0);
  SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(201, LBN_DBLCLK),
               reinterpret_cast<LPARAM>(tree.Handle()));
  EXPECT_EQ(tree.Directory(), root.substr(0, 3));
  EXPECT_EQ(changes, (std::vector<std::string>{root, root + "\\Alpha", root.substr(0, 3)}));
  systest::RemoveTree(root);
}

TEST(FormLayer, DriveListNamesTheDrivesInUpperCase) {
  TTestForm form;
  auto& drives = form.Add<TDriveComboBox>(nullptr, 201, TBounds{8, 8, 200, 22}, 13);
  char current[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, current);
  // The list starts on the drive of the current folder, named in upper case even when the path is
  // lower case.
  EXPECT_EQ(drives.Drive(), static_cast<char>(toupper(static_cast<unsigned char>(current[0]))));
  const LRESULT n = SendMessageA(drives.Handle(), CB_GETCOUNT, 0, 0);
  ASSERT_GT(n, 0);
  for (LRESULT i = 0; i < n; ++i) {
    char text[MAX_PATH] = {};
    SendMessageA(drives.Handle(), CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    EXPECT_TRUE(text[0] >= 'A' && text[0] <= 'Z' && text[1] == ':') << text;
  }
  int changes = 0;
  drives.OnChange = [&] { ++changes; };
  EXPECT_TRUE(drives.SetDrive(drives.Drive()));
  EXPECT_EQ(changes, 0);
  // A null letter is rejected.
  EXPECT_FALSE(drives.SetDrive('\0'));
  char other = 0;
  for (char c = 'C'; c <= 'Z'; ++c)
    if (c != drives.Drive() && (GetLogicalDrives() & (1u << (c - 'A')))) {
      other = c;
      break;
    }
  // With no second drive, the part that changes the drive is skipped.
  if (other) {
    // A lower-case letter is accepted: 'D' + ('a' - 'A') is 'd'. Drive() reports it in upper case,
    // and OnChange fires once.
    EXPECT_TRUE(drives.SetDrive(static_cast<char>(other + ('a' - 'A'))));
    EXPECT_EQ(drives.Drive(), other);
    EXPECT_EQ(changes, 1);
  }
}

}  // namespace
