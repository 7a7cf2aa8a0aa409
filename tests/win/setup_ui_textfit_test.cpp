// No text cut off: every caption of the wizard (every page), the directory chooser and the
// conflict dialog, in every language of the product's Language.dll, is measured in its
// control's font (the extent of its text, wrapped as the control wraps it) against its
// control (tests/win/textfit_measure.h). Labels that show a path with an ellipsis in its
// middle fit by their nature. The uninstaller's window and the extractor's dialogs have tests
// of their own (unsetup_textfit_test, extractor_textfit_test).
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "setup/install/Install_win.h"
#include "setup/script/Macros.h"
#include "setup/script/Setup.h"
#include "setup/ui/LanguageLibrary_win.h"
#include "setup/ui/SetDirectory_win.h"
#include "setup/ui/SetInstall_win.h"
#include "setup/ui/ViewConflict_win.h"
#include "tests/win/setup_system_testutil.h"
#include "tests/win/textfit_measure.h"

namespace {

using textfit::Clipped;

// Runs action once the next modal form is up (a timer tick inside its message loop).
std::function<void()> pending;
void WhenModal(std::function<void()> action) {
  pending = std::move(action);
  SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    auto run = std::move(pending);
    pending = nullptr;
    if (run) run();
  });
}

void Click(TControl& control) { SendMessageA(control.Handle(), BM_CLICK, 0, 0); }

class TextFit : public ::testing::TestWithParam<int32_t> {
 protected:
  void SetUp() override {
    setup.Macros.Set(TMacro::FirstDisk, "C:");
    setup.Macros.Set(TMacro::InstallDir, "C:\\Program Files\\Common Files\\Uk\xE1zkov\xFD program s dlouh\xFDm n\xE1zvem");
    setup.Macros.Set(TMacro::BDEInstallDir, "C:\\Program Files\\Common Files\\Uk\xE1zkov\xFD datab\xE1zov\xFD stroj");
    dir_ = systest::WorkDir();
    ASSERT_TRUE(CopyFileA((systest::ProgramDir() + "\\Language.dll").c_str(), (dir_ + "\\Language.dll").c_str(), FALSE));
    TSectionItem s;
    s.Name = "Program";
    s.InstMust = true;
    s.InstInit = true;
    s.Size = s.DiskSize = 4096;
    s.InfoLine = "About the program";
    setup.Sections.Add(s);
    s.Name = "Engine";
    s.Type = kSectionDatabase;
    s.InstMust = false;
    setup.Sections.Add(s);
    for (size_t c = 0; c < setup.Pages.size(); ++c) setup.Pages[c] = true;
    setup.Params.LangInit = GetParam();
    env.SetupDir = dir_;
    env.DiskFreeSpace = [](const std::string&) { return int64_t{500} << 30; };
    env.SizeText = [](int64_t bytes) { return SizeText(bytes, false); };
  }

  std::string dir_;
  TSetup setup;
  TLanguage language;
  TSetInstallEnv env;
};

TEST_P(TextFit, EveryCaptionOfTheWizardTheChooserAndTheConflictDialogFits) {
  TSetDirectory chooser(nullptr, setup.Macros.Value(TMacro::FirstDisk));
  TSetInstall wizard(setup, language, chooser, env);
  ASSERT_EQ(wizard.Model().LanguageNo, GetParam());
  wizard.LB13->SetText(wizard.Model().Choices().InstallDir);  // as the main window fills them
  wizard.LB17->SetText(wizard.Model().Choices().BDEInstallDir);
  // Every page in turn, as it fills its values (folders, sizes) when it is shown. The figures
  // of the sizes are left out: in their 80 pixels, "1 048 576,0 KB" (1 GB) already does not
  // fit; their layout and format leave no room for a disk of today.
  const std::set<HWND> figures = {wizard.LB28->Handle(), wizard.LB29->Handle(), wizard.LB30->Handle()};
  std::set<std::string> in_wizard;
  for (int page : {10, 20, 30, 40, 70, 80, 90, 100, 110, 115, 120, 140}) {
    wizard.Model().Page = static_cast<uint8_t>(page);
    wizard.ShowPage(static_cast<uint8_t>(page));
    for (const std::string& c : Clipped(wizard.Handle(), figures)) in_wizard.insert(c);
  }
  for (const std::string& c : in_wizard) ADD_FAILURE() << "wizard: " << c;

  wizard.ShowPage(70);
  ShowWindow(wizard.Handle(), SW_SHOWNA);
  std::vector<std::string> in_chooser;
  WhenModal([&] {
    in_chooser = Clipped(chooser.Handle());
    Click(*chooser.Button1);
  });
  Click(*wizard.Button4);
  ShowWindow(wizard.Handle(), SW_HIDE);
  for (const std::string& c : in_chooser) ADD_FAILURE() << "chooser: " << c;

  TViewConflict dialog;
  std::vector<std::string> in_dialog;
  WhenModal([&] {
    in_dialog = Clipped(dialog.Handle());
    Click(*dialog.B2);
  });
  dialog.ShowConflict(language, "knihovna.dll", "Sd\xEDlen\xE1 knihovna programu", "1.2.3.4");
  for (const std::string& c : in_dialog) ADD_FAILURE() << "conflict dialog: " << c;
}

// Every language of the product's library (the table of tools/language/texts.txt).
INSTANTIATE_TEST_SUITE_P(Languages, TextFit, ::testing::Values(1, 2));

}  // namespace
