/*
 * Windows view of the setup wizard. It lays out a welcome panel, a second panel holding one hidden
 * panel per page, and a frame of buttons. Every click and edit is then forwarded to model_, and
 * the model's answers are mirrored back into the controls. Controls whose captions come from the
 * model are registered in byId_, so SetTexts can apply the model's caption list by id. Prepare
 * fills the controls from loaded content. FirstPage and ShowPage then show whichever panels and
 * buttons model_.Frame marks.
 */
#include "setup/ui/SetInstall_win.h"

#include "setup/script/Setup.h"
#include "setup/ui/LanguageLibrary_win.h"
#include "setup/ui/SetDirectory_win.h"

namespace {

using namespace wizard_id;

// Copies the environment's values and gives the model a GetText that reads through language. The
// lambda holds a reference, so language must outlive the model.
TWizardEnv ModelEnv(TLanguage& language, const TSetInstallEnv& env) {
  TWizardEnv model;
  model.BDEPresent = env.BDEPresent;
  model.DiskFreeSpace = env.DiskFreeSpace;
  model.SizeText = env.SizeText;
  model.GetText = [&language](int32_t s, int32_t n) { return language.GetText(s, n); };
  return model;
}

// Labels of one line are cut, taller ones wrap words.
TLabelStyle Plain(int height) {
  TLabelStyle style;
  // 13 is the single-line label height used throughout the layout, so anything taller wraps.
  style.WordWrap = height > 13;
  return style;
}
TLabelStyle Bold(int height) {
  TLabelStyle style = Plain(height);
  style.Bold = true;
  return style;
}
// A value shown as it is: a folder, a section's line, a figure.
TLabelStyle Value(int height, TAlignment alignment = TAlignment::Left) {
  TLabelStyle style = Plain(height);
  style.NoPrefix = true;
  style.Alignment = alignment;
  return style;
}
// A folder: one line, a long path shown with "..." in its middle (its text stays whole).
TLabelStyle Folder() {
  TLabelStyle style = Value(13);
  style.PathEllipsis = true;
  return style;
}

TItemMark MarkOf(TCheckState state) {
  switch (state) {
    case TCheckState::Checked: return TItemMark::Checked;
    case TCheckState::Grayed: return TItemMark::Grayed;
    default: return TItemMark::Unchecked;
  }
}
TCheckState StateOf(TItemMark mark) {
  switch (mark) {
    case TItemMark::Checked: return TCheckState::Checked;
    case TItemMark::Grayed: return TCheckState::Grayed;
    default: return TCheckState::Unchecked;
  }
}

// The icon of pages 20 and 30: the program's own, else the system's information icon.
TIconOwner PageIcon() {
  HICON icon = LoadIcon(GetModuleHandleA(nullptr), MAKEINTRESOURCE(1));
  if (!icon) icon = LoadIcon(nullptr, IDI_INFORMATION);
  // The icon is copied so the returned owner holds its own handle rather than the shared one
  // LoadIcon gives.
  return TIconOwner(CopyIcon(icon));
}

}  // namespace

TSetInstall::TSetInstall(const TSetup& setup, TLanguage& language, TSetDirectory& chooser,
                         const TSetInstallEnv& env, HWND owner)
    : TForm(TFormStyle{"TSetInstall", "", 469, 312, false}, owner),
      language_(language),
      chooser_(chooser),
      model_(setup, ModelEnv(language, env)) {
  // Build comes first, because SetTexts below reaches controls through byId_ and the member
  // pointers that Build fills.
  Build();
  // FormCreate.
  model_.FormCreate();
  language_.LoadLanguageLibrary(env.SetupDir + "\\Language.dll");  // a failure leaves empty texts
  // Captions are applied after the library loads, for the language number FormCreate left in the
  // model.
  SetTexts(model_.LanguageNo);
}

// Releases the library loaded in the constructor together with the form.
TSetInstall::~TSetInstall() { language_.FreeLanguageLibrary(); }

// The controls are made in the order of their layout, which is the Tab order: the two
// panels, the pages in the order of their codes, the frame; then the events are connected.
void TSetInstall::Build() {
  DialogPanel1 = &AddPanel(nullptr, TBounds{3, 3, 463, 271});
  Image1 = &Add<TImage>(DialogPanel1, Image(1), TBounds{4, 4, 453, 261}, TImage::TKind::Picture);
  DialogPanel2 = &AddPanel(nullptr, TBounds{3, 3, 463, 271});
  Image2 = &Add<TImage>(DialogPanel2, Image(2), TBounds{4, 6, 120, 260}, TImage::TKind::Picture);
  BuildOpeningPages();
  BuildFolderPages();
  BuildChoicePages();
  BuildClosingPages();
  BuildFrame();
  // Every panel starts hidden.
  DialogPanel1->SetVisible(false);
  DialogPanel2->SetVisible(false);
  for (auto& entry : PagePanel) entry.second->SetVisible(false);
  ConnectEvents();
}

// Only controls passed here receive captions from SetTexts. A second control with the same id
// replaces the first.
void TSetInstall::Keep(TControl& control) { byId_[control.Id()] = &control; }

TPanel* TSetInstall::AddPage(uint8_t code) {
  // Every page takes the same rectangle of DialogPanel2, to the right of Image2, so only
  // visibility tells the pages apart.
  TPanel* panel = &AddPanel(DialogPanel2, TBounds{128, 6, 329, 260});
  PagePanel[code] = panel;
  return panel;
}

TLabel& TSetInstall::AddLabel(TPanel* panel, int n, TBounds bounds, TLabelStyle style) {
  TLabel& l = Add<TLabel>(panel, LB(n), bounds, style);
  Keep(l);
  return l;
}

// Pages 20, 30 and 40: the welcome, the licence and the information.
void TSetInstall::BuildOpeningPages() {
  TPanel* p = AddPage(kPageWelcomeMessages);
  Add<TImage>(p, Image(4), TBounds{8, 0, 32, 32}, TImage::TKind::Icon).SetIcon(PageIcon());
  AddLabel(p, 1, {48, 0, 281, 39}, Plain(39));
  AddLabel(p, 2, {8, 56, 321, 78}, Plain(78));
  AddLabel(p, 3, {8, 144, 321, 104}, Plain(104));

  p = AddPage(kPageLicense);
  Add<TImage>(p, Image(5), TBounds{8, 0, 32, 32}, TImage::TKind::Icon).SetIcon(PageIcon());
  AddLabel(p, 4, {48, 0, 281, 39}, Plain(39));
  Memo1 = &Add<TMemo>(p, Memo(1), TBounds{8, 40, 320, 175}, false);
  AddLabel(p, 5, {8, 218, 321, 39}, Plain(39));

  p = AddPage(kPageInformation);
  AddLabel(p, 6, {8, 0, 313, 13}, Plain(13));
  Memo2 = &Add<TMemo>(p, Memo(2), TBounds{8, 16, 321, 244}, false);
}

// Pages 70 and 80: the installation folder and the database engine's.
void TSetInstall::BuildFolderPages() {
  TPanel* p = AddPage(kPageDestination);
  AddLabel(p, 12, {8, 0, 321, 130}, Plain(130));
  TGroupBox* gb = &Add<TGroupBox>(p, GB(1), TBounds{8, 216, 321, 44}, true);
  Keep(*gb);
  // Controls in a group box are parented to its inner area, so their bounds are relative to that
  // area.
  LB13 = &AddLabel(&gb->Inner(), 13, {8, 18, 222, 13}, Folder());
  Button4 = &Add<TButton>(&gb->Inner(), Button(4), TBounds{232, 13, 83, 23});
  Keep(*Button4);

  p = AddPage(kPageBDEDestination);
  AddLabel(p, 14, {8, 0, 321, 26}, Plain(26));
  LB15 = &AddLabel(p, 15, {8, 40, 321, 52}, Plain(52));
  Add<TBevel>(p, Bevel(2), TBounds{8, 136, 321, 28}, TBevelShape::Frame);
  ChB1 = &Add<TCheckBox>(p, kChB1, TBounds{16, 142, 305, 17});
  Keep(*ChB1);
  Add<TBevel>(p, Bevel(5), TBounds{8, 164, 321, 46}, TBevelShape::Frame);
  LB16 = &AddLabel(p, 16, {16, 167, 308, 39}, Value(39));
  gb = &Add<TGroupBox>(p, GB(2), TBounds{8, 216, 321, 44}, true);
  Keep(*gb);
  LB17 = &AddLabel(&gb->Inner(), 17, {8, 18, 222, 13}, Folder());
  Button5 = &Add<TButton>(&gb->Inner(), Button(5), TBounds{232, 13, 83, 23});
  Keep(*Button5);
}

// Pages 90, 100, 110 and 115: the setup type, the sections, the program group, backups.
void TSetInstall::BuildChoicePages() {
  TPanel* p = AddPage(kPageSetupType);
  AddLabel(p, 18, {8, 0, 321, 26}, Plain(26));
  RB3 = &Add<TRadioButton>(p, RB(3), TBounds{8, 48, 321, 17}, true, true);
  AddLabel(p, 19, {26, 64, 303, 39}, Plain(39));
  RB4 = &Add<TRadioButton>(p, RB(4), TBounds{8, 112, 321, 17}, false, true);
  AddLabel(p, 20, {26, 128, 303, 39}, Plain(39));
  RB5 = &Add<TRadioButton>(p, RB(5), TBounds{8, 176, 321, 17}, false, true);
  AddLabel(p, 21, {26, 192, 303, 39}, Plain(39));
  // The three setup-type buttons are kept so the model's captions reach them. RB3 starts checked,
  // which ConnectEvents maps to choice 0.
  for (TControl* c : {static_cast<TControl*>(RB3), static_cast<TControl*>(RB4), static_cast<TControl*>(RB5)}) Keep(*c);
  RB3->SetChecked(true);

  p = AddPage(kPageCustomSetup);
  AddLabel(p, 22, {8, 0, 321, 26}, Plain(26));
  AddLabel(p, 23, {8, 31, 321, 13}, Bold(13));
  ChLB = &Add<TCheckListBox>(p, kChLB, TBounds{8, 47, 321, 121}, TListBoxStyle{13, false, true});
  TGroupBox* gb = &Add<TGroupBox>(p, GB(3), TBounds{8, 171, 321, 57}, true);
  Keep(*gb);
  LB27 = &AddLabel(&gb->Inner(), 27, {8, 14, 305, 39}, Value(39));
  Add<TBevel>(p, Bevel(3), TBounds{8, 226, 321, 34}, TBevelShape::Frame);
  Add<TBevel>(p, Bevel(4), TBounds{148, 227, 2, 32}, TBevelShape::VerticalLine);
  TLabelStyle centred = Plain(13);
  centred.Alignment = TAlignment::Center;
  AddLabel(p, 24, {14, 229, 130, 13}, centred);
  LB28 = &AddLabel(p, 28, {14, 244, 130, 13}, Value(13, TAlignment::Center));
  AddLabel(p, 25, {152, 229, 94, 13}, Plain(13));
  // Figures sit right-aligned beside their captions. LB29's colour is changed later by
  // ShowSectionInfo.
  LB29 = &AddLabel(p, 29, {245, 229, 80, 13}, Value(13, TAlignment::Right));
  AddLabel(p, 26, {152, 244, 94, 13}, Plain(13));
  LB30 = &AddLabel(p, 30, {245, 244, 80, 13}, Value(13, TAlignment::Right));

  p = AddPage(kPageProgramFolder);
  AddLabel(p, 31, {8, 0, 321, 39}, Plain(39));
  AddLabel(p, 32, {8, 56, 321, 13}, Bold(13));
  Edit2 = &Add<TEdit>(p, kEdit2, TBounds{8, 72, 321, 21});
  TLabelStyle autoBold = Bold(13);
  autoBold.AutoSize = true;
  // Given width 0, the label's width is left to AutoSize.
  AddLabel(p, 37, {8, 106, 0, 13}, autoBold);
  ListBox1 = &Add<TListBox>(p, kListBox1, TBounds{8, 122, 321, 138}, TListBoxStyle{13, true, false});

  p = AddPage(kPageBackUp);
  AddLabel(p, 38, {8, 0, 321, 13}, Bold(13));
  AddLabel(p, 39, {8, 16, 321, 78}, Plain(78));
  RB8 = &Add<TRadioButton>(p, RB(8), TBounds{8, 112, 321, 17}, true);
  RB9 = &Add<TRadioButton>(p, RB(9), TBounds{8, 136, 321, 17}, false);
  Keep(*RB8);
  Keep(*RB9);
  // This is set before ConnectEvents attaches the handlers, so the model is not told of this
  // initial check.
  RB8->SetChecked(true);
}

// Pages 120 and 140: the summary before the copy and the completion.
void TSetInstall::BuildClosingPages() {
  TPanel* p = AddPage(kPageStartCopying);
  AddLabel(p, 33, {8, 0, 321, 52}, Plain(52));
  AddLabel(p, 34, {8, 56, 321, 13}, Plain(13));
  Memo3 = &Add<TMemo>(p, Memo(3), TBounds{8, 72, 321, 188}, true);

  p = AddPage(kPageComplete);
  AddLabel(p, 35, {8, 0, 321, 78}, Plain(78));
  RB6 = &Add<TRadioButton>(p, RB(6), TBounds{8, 104, 321, 17}, true);
  RB7 = &Add<TRadioButton>(p, RB(7), TBounds{8, 136, 321, 17}, false);
  Keep(*RB6);
  Keep(*RB7);
  RB6->SetChecked(true);
  AddLabel(p, 36, {8, 232, 321, 26}, Plain(26));
}

// The frame below the pages: the language icon and the three buttons.
void TSetInstall::BuildFrame() {
  Add<TBevel>(nullptr, Bevel(1), TBounds{3, 278, 463, 2}, TBevelShape::BottomLine);
  Image3 = &Add<TImage>(nullptr, Image(3), TBounds{3, 280, 32, 32}, TImage::TKind::Icon, true);
  Button1 = &Add<TButton>(nullptr, Button(1), TBounds{216, 286, 75, 23});
  Button2 = &Add<TButton>(nullptr, Button(2), TBounds{291, 286, 75, 23});
  Button3 = &Add<TButton>(nullptr, Button(3), TBounds{391, 286, 75, 23});
  for (TControl* c : {static_cast<TControl*>(Button1), static_cast<TControl*>(Button2),
                      static_cast<TControl*>(Button3)})
    Keep(*c);
  SetDefaultButton(Button2);
  // BM_SETSTYLE with BS_DEFPUSHBUTTON gives Button2 the default push-button border, and TRUE
  // redraws it at once.
  SendMessageA(Button2->Handle(), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

void TSetInstall::ConnectEvents() {
  Button1->OnClick = [this] { Button1Click(); };
  Button2->OnClick = [this] { Button2Click(); };
  Button3->OnClick = [this] { Button3Click(); };
  Image3->OnClick = [this] { Image3Click(); };
  Button4->OnClick = [this] { Button4Click(); };
  Button5->OnClick = [this] { Button5Click(); };
  ChB1->OnClick = [this] { ChB1Click(); };
  // Setup types 0, 1 and 2 follow RB3, RB4 and RB5 in order.
  RB3->OnClick = [this] { model_.ChooseSetupType(0); };
  RB4->OnClick = [this] { model_.ChooseSetupType(1); };
  RB5->OnClick = [this] { model_.ChooseSetupType(2); };
  RB8->OnClick = [this] { model_.ChooseBackUp(true); };
  RB9->OnClick = [this] { model_.ChooseBackUp(false); };
  Edit2->OnChange = [this] { Edit2Change(); };
  ListBox1->OnClick = [this] { ListBox1Click(); };
  // A click on an item refreshes its details. A click on a check box first routes the new mark
  // through the model.
  ChLB->OnClick = [this] { ShowSectionInfo(); };
  ChLB->OnClickCheck = [this] { ChLBClickCheck(); };
}

std::string TSetInstall::Text(TTextId id) { return language_.GetText(id.Section, id.Number); }

void TSetInstall::SetTexts(int32_t languageNo) {
  language_.SetLanguage(languageNo);
  Image3->SetIcon(language_.LanguageIcon());
  // kCaption names the window itself. Other ids go to kept controls, and ids with no kept control
  // are skipped.
  for (const auto& [id, text] : model_.Captions()) {
    if (id == kCaption) {
      SetCaption(text);
      continue;
    }
    auto it = byId_.find(id);
    if (it != byId_.end()) it->second->SetText(text);
  }
}

void TSetInstall::Prepare(const TWizardContent& content) {
  TWizardFound found;
  // The model learns only which pieces are present; the bitmaps and texts go into the controls
  // below.
  found.WelcomePicture = content.Welcome.DC != nullptr;
  found.LicenceText = content.LicenceRead;
  found.InformationText = content.InformationRead;
  model_.Prepare(found);

  if (content.Side.DC)
    Image2->StretchFrom(content.Side.DC, content.Side.Width, content.Side.Height);
  if (content.Welcome.DC)
    Image1->StretchFrom(content.Welcome.DC, content.Welcome.Width, content.Welcome.Height);
  if (content.LicenceRead) Memo1->SetLines(content.Licence);
  if (content.InformationRead) Memo2->SetLines(content.Information);
  const TChoices choices = model_.Choices();
  LB13->SetText(choices.InstallDir);
  LB17->SetText(choices.BDEInstallDir);
  ChB1->SetChecked(model_.InstallBDE);
  const std::string engine = model_.EngineInfoLine();
  if (!engine.empty()) LB16->SetText(engine);
  Edit2->SetText(model_.GroupText());  // its change handler passes the name to the model
  for (const std::string& name : content.ProgramGroups) ListBox1->Add(name);
  // The restart choice is copied only when the completion page is in use; otherwise RB6 keeps its
  // built-in check.
  if (model_.Pages()[kPageComplete]) {
    RB6->SetChecked(choices.Restart);
    RB7->SetChecked(!choices.Restart);
  }
}

void TSetInstall::FirstPage() {
  const uint8_t page = model_.FirstPage();
  if (page == 0) return;  // the destination page is always on; a model without it shows none
  model_.Page = page;
  ShowPage(page);
}

void TSetInstall::ShowPage(uint8_t page) {
  const TPageEffect effect = model_.ShowPage(page);
  // The frame is applied before the page effect, because SetFocus and the fills act on panels that
  // must already be visible.
  ApplyFrame();
  switch (effect) {
    case TPageEffect::FocusLicence: Memo1->SetFocus(); break;
    case TPageEffect::FillCheckList: FillCheckList(); break;
    case TPageEffect::FillSummary: Memo3->SetLines(model_.SummaryLines()); break;
    case TPageEffect::CloseWindow: Close(); break;
    case TPageEffect::None: break;
  }
  EnsureFocus();
}

void TSetInstall::ApplyFrame() {
  const TWizardFrame& f = model_.Frame;
  DialogPanel1->SetVisible(f.WelcomePanel);
  DialogPanel2->SetVisible(f.PagesPanel);
  // PagePanels is indexed by page code, the same key PagePanel uses.
  for (auto& [code, panel] : PagePanel) panel->SetVisible(f.PagePanels[code]);
  Button1->SetEnabled(f.BackEnabled);
  Button3->SetVisible(f.CancelVisible);
  Image3->SetVisible(f.LanguageIconVisible);
  // The frame carries text ids rather than texts, so the button captions follow the current
  // language.
  Button2->SetText(Text(f.NextCaption));
  Button3->SetText(Text(f.CancelCaption));
}

void TSetInstall::FillCheckList() {
  // Cleared first, since the list is refilled every time the page is shown.
  ChLB->Clear();
  std::string required;
  // The model fills required through the reference, and it is shown before the items are added.
  const std::vector<TCheckItem> items = model_.FillCheckList(required);
  LB29->SetText(required);
  for (const TCheckItem& item : items) ChLB->SetState(ChLB->Add(item.Name), StateOf(item.Mark));
  // The first item is selected so the info labels describe it straight away.
  ChLB->SetItemIndex(0);
  ShowSectionInfo();
}

void TSetInstall::ShowSectionInfo() {
  const TSectionInfo info = model_.ShowSectionInfo(ChLB->ItemIndex());
  LB27->SetText(info.InfoLine);
  LB28->SetText(info.SizeText);
  LB30->SetText(info.FreeText);
  LB29->SetText(info.RequiredText);
  LB29->SetColor(info.RequiredRed ? RGB(255, 0, 0) : RGB(0, 0, 0));
}

void TSetInstall::Button1Click() {
  // A zero from PreviousPage means there is no earlier page, and nothing changes.
  if (const uint8_t page = model_.PreviousPage()) ShowPage(page);
}

void TSetInstall::Button2Click() {
  // The model receives RB6's current check and decides whether to move, stay or end. StartCopy and
  // Finish both just close the window, leaving what follows to the caller.
  switch (model_.Button2Click(RB6->Checked())) {
    case TNextAction::Moved: ShowPage(model_.NextPage()); break;
    case TNextAction::StartCopy:
    case TNextAction::Finish: Close(); break;
    case TNextAction::Stayed: break;
  }
}

void TSetInstall::Button3Click() {
  // The model is told first, so it records the cancel before the window closes.
  model_.Button3Click();
  Close();
}

void TSetInstall::Image3Click() {
  // NextLanguageNo picks the following number from the current one and the language count.
  // SetTexts then re-applies every caption and the language icon.
  model_.LanguageNo = NextLanguageNo(model_.LanguageNo, language_.LanguageCount());
  SetTexts(model_.LanguageNo);
}

void TSetInstall::Button4Click() {
  // The one shared chooser is set up again on each call: texts in the current language, this
  // window as owner, and its position. The language may have changed since the last call.
  chooser_.SetTexts(language_);
  chooser_.SetOwner(Handle());
  chooser_.CentreOver(*this);
  const std::string folder = chooser_.ChooseDirectory(model_.Choices().InstallDir);
  // The folder is passed on unchecked. After a cancel it equals the start folder, so the model
  // gets its own value back.
  model_.ChooseInstallDir(folder);
  LB13->SetText(folder);
}

void TSetInstall::Button5Click() {
  chooser_.SetTexts(language_);
  chooser_.SetOwner(Handle());
  chooser_.CentreOver(*this);
  const std::string folder = chooser_.ChooseDirectory(model_.Choices().BDEInstallDir);
  // Same sequence as Button4Click, for the database engine's folder.
  model_.ChooseBDEInstallDir(folder);
  LB17->SetText(folder);
}

void TSetInstall::ChB1Click() { model_.InstallBDE = ChB1->Checked(); }

void TSetInstall::Edit2Change() { model_.Edit2Change(Edit2->Text()); }

void TSetInstall::ListBox1Click() {
  const int index = ListBox1->ItemIndex();
  // Copies the clicked group's name into Edit2, whose change handler passes it to the model. A
  // click with no selection (index -1) is ignored.
  if (index >= 0) Edit2->SetText(ListBox1->Item(index));
}

void TSetInstall::ChLBClickCheck() {
  const int item = ChLB->ItemIndex();
  // The toggled state is offered to the model, and the mark it returns is written back, so the box
  // shows the model's decision. The section labels then update.
  const TItemMark mark = model_.ClickCheck(item, MarkOf(ChLB->State(item)));
  ChLB->SetState(item, StateOf(mark));
  ShowSectionInfo();
}
