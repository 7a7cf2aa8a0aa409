// TViewConflict: asks, during the copy, whether a file already on disk stays when the
// package brings an older version of it. Answers: 1 keep the file on disk, 2 use the new
// file. The close box and Escape keep the file on disk.
//
// Made once and reused for every conflict of a copy; its texts are set again each time in
// the language the user chose in the wizard.
#pragma once

#include <cstdint>
#include <string>

#include "setup/ui/Forms_win.h"

class TLanguage;

class TViewConflict : public TForm {
 public:
  explicit TViewConflict(HWND owner = nullptr);

  // The whole handling of one conflict: texts in the current language, the file's name,
  // description and version, centred on the screen, the answer.
  uint8_t ShowConflict(TLanguage& language, const std::string& fileName,
                       const std::string& description, const std::string& version);
  // Answer := 0, show modally, the answer.
  uint8_t AskConflict();

  TLabel* L1;
  TLabel* L2;
  TLabel* LO1;
  TLabel* L3;
  TLabel* LO2;
  TLabel* L4;
  TLabel* LO3;
  TLabel* L5;
  TButton* B1;
  TButton* B2;
  uint8_t Answer = 0;

 protected:
  bool CloseQuery() override;

 private:
  void B1Click();
  void B2Click();
};
