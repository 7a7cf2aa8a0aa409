// TSetDirectory: the small modal dialog in which the user picks or types a destination
// folder. The folder typed or picked comes back as text, unchecked; it need not exist.
// Cancel gives back the folder the dialog was opened with; the close box keeps the choice
// like the accept button.
//
// Made once and reused: each call starts from the folder it is given, not from the
// previous choice. The wizard sets the captions and the place before each call.
#pragma once

#include <string>

#include "setup/ui/FolderControls_win.h"
#include "setup/ui/Forms_win.h"

class TLanguage;

class TSetDirectory : public TForm {
 public:
  // firstDisk: the first fixed or network drive ("C:", the start-up's <FirstDisk>), where
  // the tree goes when a start folder cannot be opened.
  explicit TSetDirectory(HWND owner = nullptr, const std::string& firstDisk = std::string());

  // Shows the dialog starting at start; the chosen folder.
  std::string ChooseDirectory(const std::string& start);
  // Captions from the language: accept (900, 6), cancel (900, 7), window (900, 9).
  void SetTexts(TLanguage& language);

  TEdit* TNewDir;
  TDirectoryListBox* TPath;
  TDriveComboBox* TDisk;
  TButton* Button1;
  TButton* Button2;
  std::string CurrentPath;
  std::string StartPath;

 protected:
  void EscapePressed() override { Button2Click(); }

 private:
  void TDiskChange();
  void TPathChange();
  void TNewDirChange();
  void Button1Click();
  void Button2Click();

  std::string firstDisk_;
};
