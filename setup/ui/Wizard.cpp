/*
 * Page switches are an array indexed by page code, and the free functions walk it to find the next
 * or previous page and adjust a TWizardFrame on leaving and entering a page. TWizardModel keeps
 * its own copy of the switches and the user's choices, and answers the window's events through
 * these functions and the env callbacks. FormCreate must run before Prepare, because FormCreate
 * resets SetupType and InstallBDE, which Prepare then decides. FillCheckList builds the
 * item-to-section mapping that SectionOfItem, ShowSectionInfo and ClickCheck read.
 */
#include "setup/ui/Wizard.h"

#include "setup/script/Setup.h"

namespace {

// TPageSwitches has 141 entries, so 140 is the highest index searched.
constexpr int kLastPage = 140;
const char kCR[] = "\r";

}  // namespace

uint8_t FirstPageOf(const TPageSwitches& pages) { return NextPageOf(pages, 0); }

// The search starts just after page. For example, with switches 10, 30 and 40 on and page 10, it
// tests 11 to 29, then returns 30; from 40 it finds nothing and returns 0. Index 0 is never
// tested.
uint8_t NextPageOf(const TPageSwitches& pages, uint8_t page) {
  for (int c = page + 1; c <= kLastPage; ++c)
    if (pages[static_cast<size_t>(c)]) return static_cast<uint8_t>(c);
  return 0;
}

// The search stops at 1, so 0 only means "none". For example, with page 30 and switch 10 on, it
// returns 10.
uint8_t PreviousPageOf(const TPageSwitches& pages, uint8_t page) {
  for (int c = page - 1; c >= 1; --c)
    if (pages[static_cast<size_t>(c)]) return static_cast<uint8_t>(c);
  return 0;
}

// For example, with count 3, 1 goes to 2 and 3 goes back to 1; a current beyond count, or a count
// of 0, also gives 1.
int32_t NextLanguageNo(int32_t current, int32_t count) {
  const int32_t next = current + 1;
  return next > count ? 1 : next;
}

// Page 10 returns before the final line, because its picture sits on DialogPanel1 rather than in
// PagePanels. Page 0 (nothing shown yet) and the progress page leave the frame untouched.
void LeavePage(TWizardFrame& frame, uint8_t page) {
  switch (page) {
    case kPageWelcomeImage:
      frame.WelcomePanel = false;
      frame.BackEnabled = true;
      return;
    case kPageLicense:
      frame.NextCaption = {900, 3};
      frame.CancelCaption = {900, 4};
      break;
    case kPageStartCopying:
      frame.LanguageIconVisible = true;
      break;
    case kPageProgress:
    case 0:
      return;
  }
  frame.PagePanels[page] = false;
}

TPageEffect EnterPage(TWizardFrame& frame, uint8_t page) {
  switch (page) {
    case kPageWelcomeImage:
      frame.WelcomePanel = true;
      frame.PagesPanel = false;
      frame.BackEnabled = false;
      return TPageEffect::None;
    case kPageProgress:
      return TPageEffect::CloseWindow;
    case kPageBackUp:
      // The pages panel is already up: page 70 always comes before.
      frame.PagePanels[page] = true;
      return TPageEffect::None;
    default:
      break;
  }
  // Every other page shows DialogPanel2 and its own panel before the switch below adds
  // page-specific changes.
  frame.PagesPanel = true;
  frame.PagePanels[page] = true;
  switch (page) {
    case kPageLicense:
      frame.NextCaption = {900, 6};
      frame.CancelCaption = {900, 7};
      return TPageEffect::FocusLicence;
    case kPageCustomSetup:
      return TPageEffect::FillCheckList;
    case kPageStartCopying:
      frame.LanguageIconVisible = false;
      return TPageEffect::FillSummary;
    // The last page leaves only Next, captioned {900, 5}: Back is disabled, and Cancel and the
    // language icon are hidden.
    case kPageComplete:
      frame.BackEnabled = false;
      frame.NextCaption = {900, 5};
      frame.CancelVisible = false;
      frame.LanguageIconVisible = false;
      return TPageEffect::None;
  }
  return TPageEffect::None;
}

TWizardModel::TWizardModel(const TSetup& setup, TWizardEnv env)
    : setup_(setup), env_(std::move(env)), pages_(setup.Pages), choices_(DefaultChoices(setup)) {}

// Works on a copy: the sections are reselected with the final flag false, as the copy takes them,
// and the stored choices_ stay unchanged.
TChoices TWizardModel::Choices() const {
  TChoices c = choices_;
  c.SetupType = SetupType;
  c.InstallBDE = InstallBDE;
  SelectSections(c.Sections, SetupType, InstallBDE, false);
  return c;
}

void TWizardModel::Prepare(const TWizardFound& found) {
  pages_[kPageWelcomeImage] = found.WelcomePicture;
  if (!found.LicenceText) pages_[kPageLicense] = false;
  if (!found.InformationText) pages_[kPageInformation] = false;
  // The engine's box starts checked exactly when the engine is absent; this overrides FormCreate's
  // false.
  InstallBDE = !env_.BDEPresent;
  pages_[kPageProgramFolder] = setup_.Groups.Count() > 0;
  choices_.Restart = setup_.Params.Restart;
  // For example, with page 90 off and page 100 on, the custom type is taken. Switch 100 stays on
  // because ChooseSetupType is not called.
  if (!pages_[kPageSetupType] && pages_[kPageCustomSetup]) SetupType = 2;
  choices_.BackUpFiles = true;
}

void TWizardModel::UpdateDiskSizes(const std::string& package, TDriveGeometry geometry) {
  ::UpdateDiskSizes(choices_.Sections, package, choices_.InstallDir, geometry);
}

std::string TWizardModel::EngineInfoLine() const {
  std::string line;
  // There is no break, so the last database section's line wins; with none, the line is empty.
  for (const TSectionItem& s : choices_.Sections)
    if (s.Type == kSectionDatabase) line = s.InfoLine;
  return line;
}

std::string TWizardModel::GroupText() const {
  return setup_.Macros.Expand(setup_.Groups.GroupName());
}

void TWizardModel::FormCreate() {
  LanguageNo = setup_.Params.LangInit;
  ShownPage = 0;
  SetupType = 0;
  InstallBDE = false;
}

uint8_t TWizardModel::FirstPage() const { return FirstPageOf(pages_); }
uint8_t TWizardModel::NextPage() const { return NextPageOf(pages_, Page); }
uint8_t TWizardModel::PreviousPage() const { return PreviousPageOf(pages_, Page); }

// The shown page is left before the new one is entered, so its panel is hidden first. On the first
// showing ShownPage is 0, which LeavePage ignores.
TPageEffect TWizardModel::ShowPage(uint8_t page) {
  LeavePage(Frame, ShownPage);
  const TPageEffect effect = EnterPage(Frame, page);
  Page = page;
  ShownPage = page;
  return effect;
}

TNextAction TWizardModel::Button2Click(bool restartChecked) {
  if (Page == kPageStartCopying) {
    SelectSections(choices_.Sections, SetupType, InstallBDE, false);
    WizardResult = 1;
    return TNextAction::StartCopy;
  }
  if (Page == kPageComplete) {
    choices_.Restart = restartChecked;
    WizardResult = restartChecked ? 2 : 3;
    return TNextAction::Finish;
  }
  // Page is not changed here; the window moves by calling ShowPage with NextPage.
  return NextPage() != 0 ? TNextAction::Moved : TNextAction::Stayed;
}

void TWizardModel::ChooseSetupType(uint8_t type) {
  SetupType = type;
  // Switches are read at each move, so choosing the custom type on page 90 makes page 100 the next
  // page, and any other type skips it.
  pages_[kPageCustomSetup] = type == 2;
}

void TWizardModel::ChooseBackUp(bool keepCopies) { choices_.BackUpFiles = keepCopies; }

void TWizardModel::Edit2Change(const std::string& text) { choices_.GroupName = text; }

// For example, sections [A selected, uninstall, B selected] give items A and B with the mapping
// {0, 2}. Unselected, uninstall and database sections are left out, and the list stops at
// kMaxCheckItems. The required space is counted after selecting with the final flag true.
std::vector<TCheckItem> TWizardModel::FillCheckList(std::string& requiredText) {
  std::vector<TCheckItem> items;
  sectionOfItem_.clear();
  std::vector<TSectionItem>& sections = choices_.Sections;
  SelectSections(sections, SetupType, InstallBDE, true);
  requiredText = env_.SizeText(RequiredSpace(sections));
  const int32_t count = static_cast<int32_t>(sections.size());
  for (int32_t i = 0; i < count && items.size() < kMaxCheckItems; ++i) {
    const TSectionItem& section = sections[static_cast<size_t>(i)];
    if (!section.Selected || section.Type == kSectionUninstall || section.Type == kSectionDatabase)
      continue;
    TCheckItem item;
    item.Name = section.Name;
    item.Section = i;
    item.Mark = section.InstMust   ? TItemMark::Grayed
                : section.InstInit ? TItemMark::Checked
                                   : TItemMark::Unchecked;
    items.push_back(item);
    sectionOfItem_.push_back(i);
  }
  return items;
}

int32_t TWizardModel::SectionOfItem(int item) const {
  // An index below 0 or past the mapping gives -1, so callers need no range check.
  if (item < 0 || static_cast<size_t>(item) >= sectionOfItem_.size()) return -1;
  return sectionOfItem_[static_cast<size_t>(item)];
}

TSectionInfo TWizardModel::ShowSectionInfo(int focusedItem) {
  TSectionInfo info;
  const int64_t free = env_.DiskFreeSpace(choices_.InstallDir);
  const int32_t section = SectionOfItem(focusedItem);
  if (section >= 0) {
    const TSectionItem& item = choices_.Sections[static_cast<size_t>(section)];
    info.InfoLine = item.InfoLine;
    info.SizeText = env_.SizeText(item.Size);
  }
  info.FreeText = env_.SizeText(free);
  // Sections are reselected with the final flag false before counting, unlike in FillCheckList, so
  // marks stored by ClickCheck count in the required figure.
  SelectSections(choices_.Sections, SetupType, InstallBDE, false);
  const int64_t required = RequiredSpace(choices_.Sections);
  info.RequiredText = env_.SizeText(required);
  // An unknown free space is -1, so any required size, even 0, shows red.
  info.RequiredRed = required > free;
  return info;
}

TItemMark TWizardModel::ClickCheck(int item, TItemMark mark) {
  const int32_t index = SectionOfItem(item);
  // An unmapped item keeps the mark it was given and changes no section.
  if (index < 0) return mark;
  TSectionItem& section = choices_.Sections[static_cast<size_t>(index)];
  if (section.InstMust) mark = TItemMark::Grayed;  // a required section cannot be switched off
  section.InstInit = mark == TItemMark::Checked;
  return mark;
}

std::vector<std::string> TWizardModel::SummaryLines() const {
  const auto& t = env_.GetText;
  // Rows are indexed by SetupType; each holds the ids of the type's name and its description. A
  // SetupType above 2 leaves only the indent on the line.
  static const TTextId kTypeTexts[3][2] = {{{90, 2}, {90, 3}}, {{90, 4}, {90, 5}}, {{90, 6}, {90, 7}}};
  std::vector<std::string> lines;
  lines.emplace_back();
  lines.push_back(t(120, 3));
  std::string type = "     ";
  if (SetupType <= 2) {
    const TTextId* pair = kTypeTexts[SetupType];
    type += t(pair[0].Section, pair[0].Number) + " : " + t(pair[1].Section, pair[1].Number);
  }
  lines.push_back(type);
  lines.emplace_back();
  lines.push_back(t(120, 4));
  lines.push_back("     " + t(120, 5) + " : " + choices_.InstallDir);
  // The engine's folder line appears only when the engine is to be installed.
  if (InstallBDE) lines.push_back("     " + t(120, 6) + " : " + choices_.BDEInstallDir);
  lines.emplace_back();
  return lines;
}

std::vector<std::pair<int, std::string>> TWizardModel::Captions() const {
  using namespace wizard_id;
  const auto& t = env_.GetText;
  // join puts between only between pieces; for example, LB(2) is t(20, 2), two carriage returns,
  // then t(20, 3).
  auto join = [&](std::initializer_list<TTextId> ids, const std::string& between) {
    std::string text;
    bool first = true;
    for (TTextId id : ids) {
      if (!first) text += between;
      text += t(id.Section, id.Number);
      first = false;
    }
    return text;
  };
  const std::string twoCR = std::string(kCR) + kCR;
  // The Next and Cancel captions follow the licence page the same way EnterPage sets them ({900,
  // 6} and {900, 7}).
  const bool licence = Page == kPageLicense;
  // In the order of the library's entries: section by section, rising numbers.
  return {
      {kCaption, t(900, 1)},
      {Button(1), t(900, 2)},
      {Button(2), licence ? t(900, 6) : t(900, 3)},
      {Button(3), licence ? t(900, 7) : t(900, 4)},
      {Button(4), t(900, 8)},
      {Button(5), t(900, 8)},
      {LB(1), t(20, 1)},
      {LB(2), join({{20, 2}, {20, 3}}, twoCR)},
      {LB(3), join({{20, 4}, {20, 5}}, twoCR)},
      {LB(4), t(30, 1)},
      {LB(5), t(30, 2)},
      {LB(6), t(40, 1)},
      {LB(12), join({{70, 1}, {70, 2}, {70, 3}, {70, 4}}, twoCR)},
      {GB(1), t(70, 5)},
      {GB(2), t(70, 5)},
      {LB(14), t(80, 1)},
      {LB(15), env_.BDEPresent ? t(80, 2) : t(80, 3)},
      {kChB1, t(80, 4)},
      {LB(18), t(90, 1)},
      {RB(3), t(90, 2)},
      {LB(19), t(90, 3)},
      {RB(4), t(90, 4)},
      {LB(20), t(90, 5)},
      {RB(5), t(90, 6)},
      {LB(21), t(90, 7)},
      {LB(22), t(100, 1)},
      {LB(23), t(100, 2)},
      {GB(3), t(100, 3)},
      {LB(24), t(100, 4)},
      {LB(25), t(100, 5)},
      {LB(26), t(100, 6)},
      {LB(31), t(110, 1)},
      {LB(32), t(110, 2)},
      {LB(37), t(110, 3)},
      {LB(38), t(115, 1)},
      {LB(39), join({{115, 2}, {115, 3}}, kCR)},
      {RB(8), t(115, 4)},
      {RB(9), t(115, 5)},
      {LB(33), t(120, 1)},
      {LB(34), t(120, 2)},
      {LB(35), join({{140, 1}, {140, 2}}, twoCR)},
      {RB(6), t(140, 3)},
      {RB(7), t(140, 4)},
      {LB(36), t(140, 5)},
  };
}
