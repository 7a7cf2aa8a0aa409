// TSetInstall: the wizard window. A fixed 469 x 312 window whose pages are panels shown one
// at a time; the page logic, the check list's mapping, the figures, the summary and the
// captions live in TWizardModel (Wizard.h). This window builds the controls in the order
// of their layout (which is the Tab order), moves data between them and the model, and
// runs the model's handlers on the events of the same names.
//
// The main window reads the pictures and texts of the set and hands them to Prepare, which
// lets the model decide the pages and fills the controls from it; then it shows the wizard
// with FirstPage and ShowModal, reads WizardResult and the model's choices, and after the
// copy shows page 140 the same way. Nothing here is process-wide: the script model (only
// read), the language, the directory chooser and the system's figures are handed in and
// outlive the window.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "setup/ui/Forms_win.h"
#include "setup/ui/Wizard.h"

class TLanguage;
class TSetDirectory;
class TSetup;

// A picture to copy into an image control: a device context that holds it, and its size.
struct TPictureSource {
  HDC DC = nullptr;  // none: nothing to show
  int Width = 0;
  int Height = 0;
};

// What the main window read from the set and the system for the wizard's first showing.
struct TWizardContent {
  TPictureSource Side;     // the side picture (Image2)
  TPictureSource Welcome;  // page 10's picture, when the script names one and it loaded
  bool LicenceRead = false;  // page 30's text file was read
  std::vector<std::string> Licence;
  bool InformationRead = false;  // page 40's text file was read
  std::vector<std::string> Information;
  std::vector<std::string> ProgramGroups;  // the existing program groups (page 110's list)
};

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
  TSetInstall(const TSetup& setup, TLanguage& language, TSetDirectory& chooser,
              const TSetInstallEnv& env, HWND owner = nullptr);
  // FormDestroy: the language library is freed.
  ~TSetInstall() override;

  TWizardModel& Model() { return model_; }
  uint8_t WizardResult() const { return model_.WizardResult; }
  // The preparation before the first showing: the model decides the pages from what was
  // found, and the controls show the pictures, the texts, the folders, the engine's line
  // and box, the group's name and list, and the preselected restart.
  void Prepare(const TWizardContent& content);
  void FirstPage();
  void ShowPage(uint8_t page);
  // Image3Click's work for a given language: every text of the window set again.
  void SetTexts(int32_t languageNo);

  // The controls, which tests read and drive.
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
  void BuildOpeningPages();
  void BuildFolderPages();
  void BuildChoicePages();
  void BuildClosingPages();
  void BuildFrame();
  void ConnectEvents();
  // Keeps control to be found by its id (for the captions).
  void Keep(TControl& control);
  // A page's panel on DialogPanel2, kept by its code.
  TPanel* AddPage(uint8_t code);
  // Label LB<n>, kept by its id.
  TLabel& AddLabel(TPanel* panel, int n, TBounds bounds, TLabelStyle style);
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
