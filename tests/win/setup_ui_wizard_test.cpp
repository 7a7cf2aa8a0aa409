// The wizard, the directory chooser and the conflict dialog under wine, in the test's own
// process, where the controls' contents can be read that other processes cannot read: the
// check list's names and marks, the red figure, the edits, the tree. The language is the
// three-language test library, whose texts name their ids ("L2 90.4").
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "setup/script/Macros.h"
#include "setup/script/Setup.h"
#include "setup/ui/LanguageLibrary_win.h"
#include "setup/ui/SetDirectory_win.h"
#include "setup/ui/SetInstall_win.h"
#include "setup/ui/ViewConflict_win.h"
#include "tests/win/setup_system_testutil.h"

namespace {

// Runs action once the next modal form is up (a timer tick inside its message loop).
std::function<void()>* gWhenModal = nullptr;
// Keeps the action in a static and publishes its address through gWhenModal, then sets a 50 ms
// thread timer with no window. The callback kills the timer by its id and clears the pointer
// before it runs the action, so each call runs its action at most once. The tick comes only while
// a message loop pumps, so the call that opens the form must come after WhenModal; every test here
// ends its action by closing that form.
void WhenModal(std::function<void()> action) {
  static std::function<void()> pending;
  pending = std::move(action);
  gWhenModal = &pending;
  SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    if (gWhenModal) {
      auto run = std::move(*gWhenModal);
      gWhenModal = nullptr;
      run();
    }
  });
}

// BM_CLICK is sent, not posted, so the button's handler runs before this returns; a button that
// opens a modal form (Button4, Button5) returns only once that form has closed.
void Click(TControl& control) { SendMessageA(control.Handle(), BM_CLICK, 0, 0); }

// Four sections: Program required, Help checked at start, Engine of the database type, and Samples
// of 1 << 20 bytes, unchecked. Only pages 70, 100, 115 and 120 are turned on.
class Wizard : public ::testing::Test {
 protected:
  void SetUp() override {
    setup.Macros.Set(TMacro::FirstDisk, "C:");
    setup.Macros.Set(TMacro::InstallDir, "C:\\Program Files\\Example");
    const std::string dir = systest::WorkDir();
    // The three-language test library is copied as Language.dll into the work folder that
    // env.SetupDir names.
    CopyFileA((systest::ProgramDir() + "\\setup_ui_lang3.dll").c_str(), (dir + "\\Language.dll").c_str(), FALSE);
    for (auto [name, must, init, type, size] :
         {std::tuple<const char*, bool, bool, uint8_t, int32_t>{"Program", true, true, 0, 4096},
          {"Help", false, true, 0, 8192},
          {"Engine", false, false, kSectionDatabase, 100},
          {"Samples", false, false, 0, 1 << 20}}) {
      TSectionItem s;
      s.Name = name;
      s.InstMust = must;
      s.InstInit = init;
      s.Type = type;
      s.Size = size;
      s.DiskSize = size;
      s.InfoLine = std::string("About ") + name;
      setup.Sections.Add(s);
    }
    for (int c : {70, 100, 115, 120}) setup.Pages[static_cast<size_t>(c)] = true;
    setup.Params.LangInit = 1;  // what the script gives when it names no language
    env.SetupDir = dir;
    // Captures this and reads free on each call, so a test changes the reported free space just by
    // assigning free.
    env.DiskFreeSpace = [this](const std::string&) { return free; };
    env.SizeText = [](int64_t v) { return std::to_string(v) + " B"; };
  }

  TSetup setup;
  TLanguage language;
  TSetInstallEnv env;
  int64_t free = 1 << 30;
};

TEST_F(Wizard, EveryCaptionComesFromItsTextsAndTheIconCyclesTheLanguages) {
  TSetDirectory chooser(nullptr, setup.Macros.Value(TMacro::FirstDisk));
  TSetInstall wizard(setup, language, chooser, env);
  wizard.Model().Page = 30;
  wizard.ShowPage(30);
  // Starts at LangInit's 1, and each icon click moves one language on. Checking happens before the
  // click, so the fourth pass sees the wrap from 3 back to 1.
  for (int32_t expected : {1, 2, 3, 1}) {
    SCOPED_TRACE(expected);
    EXPECT_EQ(wizard.Model().LanguageNo, expected);
    const std::string l = "L" + std::to_string(expected) + " ";
    EXPECT_EQ(wizard.Caption(), l + "900.1");
    // Id 0 has no control to look up. Every other control's text must equal the model's text and
    // carry the current language's "L<n> " mark.
    for (const auto& [id, text] : wizard.Model().Captions()) {
      if (id == 0) continue;
      char buffer[512] = {};
      GetWindowTextA(GetDlgItem(wizard.Handle(), id), buffer, sizeof buffer);
      EXPECT_EQ(buffer, text) << id;
      EXPECT_NE(text.find(l), std::string::npos) << id;
    }
    EXPECT_EQ(wizard.Button2->Text(), "&Yes " + l + "900.6");  // page 30's buttons
    const HICON before = wizard.Image3->Icon();
    EXPECT_NE(before, nullptr);
    // A WM_COMMAND with STN_CLICKED from the icon's id stands for a click on the icon; the shown
    // icon handle must change with the language.
    SendMessageA(wizard.Handle(), WM_COMMAND, MAKEWPARAM(wizard_id::Image(3), STN_CLICKED),
                 reinterpret_cast<LPARAM>(wizard.Image3->Handle()));
    EXPECT_NE(wizard.Image3->Icon(), before);
  }
}

TEST_F(Wizard, TheCheckListShowsGreyRequiredItemsAndTheFiguresTurnRed) {
  TSetDirectory chooser(nullptr, setup.Macros.Value(TMacro::FirstDisk));
  TSetInstall wizard(setup, language, chooser, env);
  wizard.Model().SetupType = 2;
  wizard.Model().Page = 100;
  wizard.ShowPage(100);
  TCheckListBox& list = *wizard.ChLB;
  // The list has three rows, not four, because Engine is left out, so Samples is row 2.
  ASSERT_EQ(list.Count(), 3);  // the engine follows its own check box
  EXPECT_EQ(list.Item(0), "Program");
  EXPECT_EQ(list.Item(2), "Samples");
  // Program is grey because InstMust is set, Help is checked because of InstInit, and Samples
  // starts unchecked.
  EXPECT_EQ(list.State(0), TCheckState::Grayed);
  EXPECT_EQ(list.State(1), TCheckState::Checked);
  EXPECT_EQ(list.State(2), TCheckState::Unchecked);
  EXPECT_EQ(wizard.LB27->Text(), "About Program");
  EXPECT_EQ(wizard.LB28->Text(), "4096 B");
  // 4096 + 8192 + 64 = 12352 B, shown in black while it is below the 1 << 30 bytes free.
  EXPECT_EQ(wizard.LB29->Text(), std::to_string(4096 + 8192 + 64) + " B");
  EXPECT_EQ(wizard.LB29->Color(), RGB(0, 0, 0));

  // With Samples checked the need is 4096 + 8192 + 1048576 + 64 = 1060928 B, far above 5000, so
  // the figure turns red and LB30 shows the 5000.
  free = 5000;  // less than Program and Samples need
  list.SetItemIndex(2);
  list.Toggle(2);
  EXPECT_EQ(list.State(2), TCheckState::Checked);
  EXPECT_EQ(wizard.LB27->Text(), "About Samples");
  EXPECT_EQ(wizard.LB29->Text(), std::to_string(4096 + 8192 + (1 << 20) + 64) + " B");
  EXPECT_EQ(wizard.LB29->Color(), RGB(255, 0, 0));
  EXPECT_EQ(wizard.LB30->Text(), "5000 B");

  // Toggling a required row clears its InstInit while Selected stays true, and the row stays grey.
  list.SetItemIndex(0);
  list.Toggle(0);
  EXPECT_EQ(list.State(0), TCheckState::Grayed);  // stays grey
  EXPECT_FALSE(wizard.Model().Choices().Sections[0].InstInit);
  EXPECT_TRUE(wizard.Model().Choices().Sections[0].Selected);
}

TEST_F(Wizard, ResultOfCancelStartFinishAndTheCloseBox) {
  setup.Pages[140] = true;
  TSetDirectory chooser(nullptr, setup.Macros.Value(TMacro::FirstDisk));
  TSetInstall wizard(setup, language, chooser, env);
  struct Case {
    const char* name;
    uint8_t page;
    std::function<void(TSetInstall&)> act;
    uint8_t result;
  } cases[] = {
      {"Cancel", 70, [](TSetInstall& w) { Click(*w.Button3); }, 0},
      {"close box before the copy", 115, [](TSetInstall& w) { SendMessageA(w.Handle(), WM_CLOSE, 0, 0); }, 0},
      {"Next on page 120", 120, [](TSetInstall& w) { Click(*w.Button2); }, 1},
      {"close box on page 140", 140, [](TSetInstall& w) { SendMessageA(w.Handle(), WM_CLOSE, 0, 0); }, 1},
      {"Finish with RB7", 140, [](TSetInstall& w) { Click(*w.RB7); Click(*w.Button2); }, 3},
      {"Finish with RB6", 140, [](TSetInstall& w) { Click(*w.RB6); Click(*w.Button2); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reset is skipped on page 140, so those cases start from the result the previous case
    // left (1 after Next on page 120). The close box there is expected to leave that 1.
    if (c.page != 140) wizard.Model().WizardResult = 0;
    wizard.Model().Page = c.page;
    wizard.ShowPage(c.page);
    // The action is set before ShowModal enters the loop it fires in. Capturing c by reference
    // holds because ShowModal returns before the loop moves to the next case.
    WhenModal([&] { c.act(wizard); });
    wizard.ShowModal();
    EXPECT_EQ(wizard.WizardResult(), c.result);
  }
}

TEST_F(Wizard, TheChooserFallsBackToTheFirstDiskAndKeepsTheStartFolder) {
  const std::string work = systest::WorkDir();
  // X:\Nothing leads the chooser's tree to the first disk, while its edit keeps the given text.
  setup.Macros.Set(TMacro::InstallDir, "X:\\Nothing");
  setup.Macros.Set(TMacro::BDEInstallDir, work);
  TSetDirectory chooser(nullptr, setup.Macros.Value(TMacro::FirstDisk));
  TSetInstall wizard(setup, language, chooser, env);
  wizard.ShowPage(70);  // a person can press only the buttons of a shown page
  ShowWindow(wizard.Handle(), SW_SHOWNA);
  std::string tree, edit, caption;
  WhenModal([&] {
    tree = chooser.TPath->Directory();
    edit = chooser.TNewDir->Text();
    caption = chooser.Caption();
    Click(*chooser.Button1);
  });
  // Button4 on page 70 opens the chooser for InstallDir. Button1 accepts it, which brings
  // X:\Nothing back into both the model and LB13.
  Click(*wizard.Button4);
  EXPECT_EQ(tree.substr(0, 2), "C:");
  EXPECT_EQ(edit, "X:\\Nothing");
  EXPECT_EQ(caption, "L1 900.9");
  EXPECT_EQ(wizard.Model().Choices().InstallDir, "X:\\Nothing");
  EXPECT_EQ(wizard.LB13->Text(), "X:\\Nothing");

  // Typing, then another folder in the tree: the tree's folder wins; cancel: the start.
  wizard.ShowPage(80);
  // Typing sets CurrentPath, and then choosing a folder in the tree overwrites the edit with that
  // folder (for example "C:\"). Button2 cancels, so BDEInstallDir stays at its start value, work.
  WhenModal([&] {
    chooser.TNewDir->SetText("C:\\Typed");
    edit = chooser.CurrentPath;
    chooser.TPath->SetDirectory(work.substr(0, 3));
    tree = chooser.TNewDir->Text();
    Click(*chooser.Button2);
  });
  Click(*wizard.Button5);
  EXPECT_EQ(edit, "C:\\Typed");
  EXPECT_EQ(tree, work.substr(0, 3));
  EXPECT_EQ(wizard.LB17->Text(), work);
  EXPECT_EQ(wizard.Model().Choices().BDEInstallDir, work);
  ShowWindow(wizard.Handle(), SW_HIDE);
}

TEST_F(Wizard, TheConflictDialogAsksInTheCurrentLanguageAndTheCloseBoxKeepsTheFile) {
  // The dialog reads its texts from this language object, so the library is loaded here, unlike in
  // the wizard tests.
  ASSERT_TRUE(language.LoadLanguageLibrary(systest::WorkDir() + "\\Language.dll"));
  TViewConflict dialog;
  struct Case {
    int32_t language;
    std::function<void()> act;
    uint8_t answer;
  } cases[] = {
      {2, [&] { Click(*dialog.B2); }, 2},
      {3, [&] { SendMessageA(dialog.Handle(), WM_CLOSE, 0, 0); }, 1},
      {1, [&] { Click(*dialog.B1); }, 1},
  };
  // Languages run 2, 3, 1. B2 answers 2, while the close box answers 1, the same as B1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    language.SetLanguage(c.language);
    std::string l1, caption, b1, name;
    // The texts are read inside the modal loop, before the action closes the dialog.
    WhenModal([&] {
      l1 = dialog.L1->Text();
      caption = dialog.Caption();
      b1 = dialog.B1->Text();
      name = dialog.LO1->Text();
      c.act();
    });
    EXPECT_EQ(dialog.ShowConflict(language, "a&b.dll", "Library", "1.0"), c.answer);
    const std::string l = "L" + std::to_string(c.language) + " ";
    // L1 joins two texts with a bare "\r". The name "a&b.dll" must show unchanged, with its
    // ampersand kept as text.
    EXPECT_EQ(l1, l + "130.2\r" + l + "130.3");
    EXPECT_EQ(caption, l + "130.1");
    EXPECT_EQ(b1, "&Yes " + l + "900.6");
    EXPECT_EQ(name, "a&b.dll");
  }
}

}  // namespace
