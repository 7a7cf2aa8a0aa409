// The wizard's logic without its window: which page comes next, what the frame shows on
// each page, the custom check list and its mapping to the sections, the section figures,
// the summary, and every caption with the text ids it is made of.
//
// The window (SetInstall_win.h) only moves data between its controls and this model: it
// asks the model where to go, applies the frame the model computed, and hands each user
// action to the model's handler of the same name.
//
// Pages are named by their codes (10 to 140). The model keeps its own page switches, the
// script's as loaded, decided further by Prepare from what the main window found (pictures,
// texts) and read at the moment of each move, so a switch changed on one page (page 100 by
// the setup-type buttons) counts for the next move.
//
// State: the model keeps the fields of the wizard window (Page, ShownPage, LanguageNo,
// SetupType, InstallBDE, WizardResult and the check list's mapping), its page switches and
// the user's choices (TChoices: the folders, the group's name, the section marks, the
// backups, the restart), which start from the loaded script. The TSetup it is given is
// only read.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "setup/script/Choices.h"

class TSetup;

// Window ids of the wizard's controls (Button2 is 102, LB13 is 213, RB5 is 305, ...).
namespace wizard_id {
constexpr int kCaption = 0;  // the window itself
constexpr int Button(int n) { return 100 + n; }
constexpr int Image(int n) { return 110 + n; }
constexpr int Bevel(int n) { return 120 + n; }
constexpr int LB(int n) { return 200 + n; }
constexpr int RB(int n) { return 300 + n; }
constexpr int kChB1 = 401;
constexpr int kChLB = 402;
constexpr int kListBox1 = 403;
constexpr int kEdit2 = 404;
constexpr int Memo(int n) { return 410 + n; }
constexpr int GB(int n) { return 420 + n; }
}  // namespace wizard_id

using TPageSwitches = std::array<bool, 141>;

// The page the move goes to, 0 when there is none.
uint8_t FirstPageOf(const TPageSwitches& pages);
uint8_t NextPageOf(const TPageSwitches& pages, uint8_t page);
uint8_t PreviousPageOf(const TPageSwitches& pages, uint8_t page);

// The language after current when the library has count languages (back to 1 after the last).
int32_t NextLanguageNo(int32_t current, int32_t count);

struct TTextId {
  int32_t Section = 0;
  int32_t Number = 0;
};
inline bool operator==(TTextId a, TTextId b) { return a.Section == b.Section && a.Number == b.Number; }

// What the frame of the window shows.
struct TWizardFrame {
  bool WelcomePanel = false;  // DialogPanel1: page 10's picture
  bool PagesPanel = false;    // DialogPanel2: the side picture and the pages below
  TPageSwitches PagePanels{};  // Dialog panel of page c shown
  bool BackEnabled = true;
  bool CancelVisible = true;
  bool LanguageIconVisible = true;
  TTextId NextCaption{900, 3};
  TTextId CancelCaption{900, 4};
};

// What the window does beyond the frame when a page is entered.
enum class TPageEffect { None, FocusLicence, FillCheckList, FillSummary, CloseWindow };

void LeavePage(TWizardFrame& frame, uint8_t page);
TPageEffect EnterPage(TWizardFrame& frame, uint8_t page);

// What the wizard asks of the system and of the language library.
struct TWizardEnv {
  bool BDEPresent = false;
  std::function<int64_t(const std::string& path)> DiskFreeSpace;  // -1: unknown
  std::function<std::string(int64_t bytes)> SizeText;
  std::function<std::string(int32_t section, int32_t number)> GetText;
};

enum class TItemMark { Unchecked, Checked, Grayed };

struct TCheckItem {
  std::string Name;
  int32_t Section = 0;  // index in TSetup::Sections
  TItemMark Mark = TItemMark::Unchecked;
};

// The figures below the check list.
struct TSectionInfo {
  std::string InfoLine;      // LB27
  std::string SizeText;      // LB28
  std::string FreeText;      // LB30
  std::string RequiredText;  // LB29
  bool RequiredRed = false;  // more required than free (or free space unknown)
};

// What the Next button did.
enum class TNextAction { Moved, Stayed, StartCopy, Finish };

// What the main window found before the wizard is first shown.
struct TWizardFound {
  bool WelcomePicture = false;   // the script names a welcome picture and it was loaded
  bool LicenceText = false;      // the licence text file was read
  bool InformationText = false;  // the information text file was read
};

class TWizardModel {
 public:
  TWizardModel(const TSetup& setup, TWizardEnv env);

  const TSetup& Setup() const { return setup_; }
  const TWizardEnv& Env() const { return env_; }

  uint8_t Page = 0;        // page being shown, where moves start
  uint8_t ShownPage = 0;   // page whose panel is visible; 0 before the first
  int32_t LanguageNo = 1;
  uint8_t SetupType = 0;   // 0 every section, 1 required only, 2 custom
  bool InstallBDE = false;
  uint8_t WizardResult = 0;  // 0 cancelled, 1 start copying, 2 restart, 3 finish
  TWizardFrame Frame;

  // What the user chose so far, the sections selected as the copy takes them.
  TChoices Choices() const;
  // The page switches as they stand.
  const TPageSwitches& Pages() const { return pages_; }

  // The preparation before the first showing: page 10 exactly when its picture loaded,
  // pages 30 and 40 off when their texts could not be read, page 110 exactly when the
  // script has program-group items; the engine's box checked when the engine is not
  // present; the custom type when page 90 is off and page 100 on; the restart preselected
  // as the script says; backups on.
  void Prepare(const TWizardFound& found);
  // The section records' DiskSize on the drive of the chosen installation folder.
  void UpdateDiskSizes(const std::string& package, TDriveGeometry geometry);
  // Page 80's line about the engine: the InfoLine of the last database-engine section.
  std::string EngineInfoLine() const;
  // The group's name as page 110 first shows it: the script's, expanded.
  std::string GroupText() const;

  // FormCreate: language from the script, no page shown, setup type 0, no database engine.
  void FormCreate();

  // The page each button would go to (0: none).
  uint8_t FirstPage() const;
  uint8_t NextPage() const;
  uint8_t PreviousPage() const;
  // Leaves ShownPage, enters page; Page and ShownPage become page.
  TPageEffect ShowPage(uint8_t page);

  // Button2Click: restartChecked is RB6's state (page 140), the restart choice.
  TNextAction Button2Click(bool restartChecked);
  // Button3Click: cancelled.
  void Button3Click() { WizardResult = 0; }
  // RB3Click, RB4Click, RB5Click.
  void ChooseSetupType(uint8_t type);
  // RB8Click, RB9Click.
  void ChooseBackUp(bool keepCopies);
  // The folders the directory chooser gave (Button4Click, Button5Click).
  void ChooseInstallDir(const std::string& folder) { choices_.InstallDir = folder; }
  void ChooseBDEInstallDir(const std::string& folder) { choices_.BDEInstallDir = folder; }
  // Edit2Change.
  void Edit2Change(const std::string& text);

  // Entering page 100: the items of the check list (the mapping is kept) and the required
  // space of every section the custom choice may take.
  std::vector<TCheckItem> FillCheckList(std::string& requiredText);
  // The figures for the focused item (-1 or beyond the list: none).
  TSectionInfo ShowSectionInfo(int focusedItem);
  // The user flipped item to mark; returns the mark it must show (grey again for a
  // required section) after storing the section's InstInit.
  TItemMark ClickCheck(int item, TItemMark mark);
  // Section index of an item of the check list, -1 for none.
  int32_t SectionOfItem(int item) const;

  // The summary of page 120, line by line.
  std::vector<std::string> SummaryLines() const;
  // Every caption SetTexts sets: (window id, text), the window's own caption as id 0.
  std::vector<std::pair<int, std::string>> Captions() const;

 private:
  const TSetup& setup_;
  TWizardEnv env_;
  TPageSwitches pages_;
  TChoices choices_;  // SetupType and InstallBDE are the fields above
  std::vector<int32_t> sectionOfItem_;
};

// At most this many items are mapped in the check list.
constexpr size_t kMaxCheckItems = 256;
