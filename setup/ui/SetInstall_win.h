// TSetInstall: the wizard window. A fixed 469 x 312 window whose pages are panels shown one
// at a time; the page logic, the check list's mapping, the figures, the summary and the
// captions live in TWizardModel (Wizard.h). This window builds the controls in the order
// of their layout (which is the Tab order), moves data between them and the model, and
// runs the model's handlers on the events of the same names.
//
// The main window prepares the wizard through the public controls and fields below (the
// pictures, texts, folders and lists it fills before the first showing), shows it with
// FirstPage and ShowModal, reads WizardResult, and after the copy shows page 140 the same
// way. Nothing here is process-wide: the script model, the language, the directory
// chooser and the system's figures are handed in and outlive the window.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "setup/ui/Forms_win.h"
#include "setup/ui/Wizard.h"

class TLanguage;
class TSetDirectory;
class TSetup;

// What the wizard is given by its run.
struct TSetInstallEnv {
  std::string SetupDir;   // holds Language.dll; no trailing backslash
  bool BDEPresent = false;
  std::function<int64_t(const std::string& path)> DiskFreeSpace;  // -1: unknown
  std::function<std::string(int64_t bytes)> SizeText;
};

class TSetInstall : public TForm {
 public:
  // FormCreate runs here: the language library is loaded from env.SetupDir.
  TSetInstall(TSetup& setup, TLanguage& language, TSetDirectory& chooser, const TSetInstallEnv& env,
              HWND owner = nullptr);
  // FormDestroy: the language library is freed.
  ~TSetInstall() override;

  TWizardModel& Model() { return model_; }
  uint8_t WizardResult() const { return model_.WizardResult; }
  void FirstPage();
  void ShowPage(uint8_t page);
  // Image3Click's work for a given language: every text of the window set again.
  void SetTexts(int32_t languageNo);

  // Controls the main window fills (Part of its preparation) and tests read.
  TPanel* DialogPanel1;
  TPanel* DialogPanel2;
  std::map<uint8_t, TPanel*> PagePanel;  // Dialog1 ... Dialog13 by page code
  TImage* Image1;
  TImage* Image2;
  TImage* Image3;
  TMemo* Memo1;
  TMemo* Memo2;
  TMemo* Memo3;
  TLabel* LB13;
  TLabel* LB15;
  TLabel* LB16;
  TLabel* LB17;
  TLabel* LB27;
  TLabel* LB28;
  TLabel* LB29;
  TLabel* LB30;
  TCheckBox* ChB1;
  TCheckListBox* ChLB;
  TEdit* Edit2;
  TListBox* ListBox1;
  TRadioButton* RB3;
  TRadioButton* RB4;
  TRadioButton* RB5;
  TRadioButton* RB6;
  TRadioButton* RB7;
  TRadioButton* RB8;
  TRadioButton* RB9;
  TButton* Button1;
  TButton* Button2;
  TButton* Button3;
  TButton* Button4;
  TButton* Button5;

 private:
  void Build();
  void ApplyFrame();
  void FillCheckList();
  void ShowSectionInfo();
  std::string Text(TTextId id);

  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Image3Click();
  void Button4Click();
  void Button5Click();
  void ChB1Click();
  void Edit2Change();
  void ListBox1Click();
  void ChLBClickCheck();

  TLanguage& language_;
  TSetDirectory& chooser_;
  TWizardModel model_;
  std::map<int, TControl*> byId_;
};
