/*
 * Builds a fixed 401 x 222 dialog of eight labels and two buttons, and on each conflict fills its
 * texts from the language's sections 130 and 900 and runs it modally. AskConflict clears Answer,
 * ShowModal waits, and the answer comes from one of three places: B1 sets 1, B2 sets 2, and
 * CloseQuery turns a close that no button answered into 1.
 */
#include "setup/ui/ViewConflict_win.h"

#include "setup/ui/LanguageLibrary_win.h"

namespace {
// Label ids run in sequence from 101 to 108 in layout order; the two buttons are 111 and 112.
enum : int {
  kL1 = 101, kL2, kLO1, kL3, kLO2, kL4, kLO3, kL5, kB1 = 111, kB2 = 112,
};

// Value labels (file name, description, version) get NoPrefix; bold goes only to the headings on
// the left.
TLabelStyle Label(bool wrap, bool bold, bool value) {
  TLabelStyle style;
  style.WordWrap = wrap;
  style.Bold = bold;
  style.Transparent = true;
  style.NoPrefix = value;
  return style;
}
}  // namespace

TViewConflict::TViewConflict(HWND owner)
    : TForm(TFormStyle{"TViewConflict", "", 401, 222, true}, owner) {
  L1 = &Add<TLabel>(nullptr, kL1, TBounds{8, 8, 385, 39}, Label(true, false, false));
  L2 = &Add<TLabel>(nullptr, kL2, TBounds{8, 56, 105, 13}, Label(false, true, false));
  LO1 = &Add<TLabel>(nullptr, kLO1, TBounds{120, 56, 273, 13}, Label(false, false, true));
  L3 = &Add<TLabel>(nullptr, kL3, TBounds{8, 88, 105, 13}, Label(false, true, false));
  LO2 = &Add<TLabel>(nullptr, kLO2, TBounds{120, 88, 273, 26}, Label(true, false, true));
  L4 = &Add<TLabel>(nullptr, kL4, TBounds{8, 120, 105, 13}, Label(false, true, false));
  LO3 = &Add<TLabel>(nullptr, kLO3, TBounds{120, 120, 273, 13}, Label(false, false, true));
  L5 = &Add<TLabel>(nullptr, kL5, TBounds{8, 152, 385, 26}, Label(true, false, false));
  B1 = &Add<TButton>(nullptr, kB1, TBounds{123, 192, 75, 25});
  B2 = &Add<TButton>(nullptr, kB2, TBounds{203, 192, 75, 25});
  SetDefaultButton(B1);  // Enter keeps the file on disk, the answer that loses nothing
  B1->OnClick = [this] { B1Click(); };
  B2->OnClick = [this] { B2Click(); };
}

uint8_t TViewConflict::ShowConflict(TLanguage& language, const std::string& fileName,
                                    const std::string& description, const std::string& version) {
  SetCaption(language.GetText(130, 1));
  const std::string question = language.GetText(130, 2);
  // The question and the following text share L1, joined by a carriage return, in the
  // 39-pixel-high wrapped label.
  L1->SetText(question + "\r" + language.GetText(130, 3));
  L2->SetText(language.GetText(130, 4));
  L3->SetText(language.GetText(130, 5));
  L4->SetText(language.GetText(130, 6));
  L5->SetText(language.GetText(130, 7));
  LO1->SetText(fileName);
  LO2->SetText(description);
  LO3->SetText(version);
  B1->SetText(language.GetText(900, 6));
  B2->SetText(language.GetText(900, 7));
  CentreOnScreen();
  B1->SetFocus();
  return AskConflict();
}

// Answer is reset before each showing because the form is reused; without the reset, CloseQuery
// would see the previous conflict's answer.
uint8_t TViewConflict::AskConflict() {
  Answer = 0;
  ShowModal();
  return Answer;
}

bool TViewConflict::CloseQuery() {
  if (Answer == 0) Answer = 1;  // the close box: the file on disk stays
  return true;
}

void TViewConflict::B1Click() {
  Answer = 1;
  Close();
}

void TViewConflict::B2Click() {
  Answer = 2;
  Close();
}
