/*
 * Builds the folder chooser's controls and keeps CurrentPath in step with them. Picking a drive
 * moves the tree, moving the tree rewrites the edit, and typing in the edit sets CurrentPath
 * directly. ChooseDirectory seeds both paths from its argument, runs the dialog modally and
 * returns CurrentPath. Cancel restores StartPath before closing.
 */
#include "setup/ui/SetDirectory_win.h"

#include "setup/ui/LanguageLibrary_win.h"

namespace {
enum : int { kTNewDir = 101, kTPath = 102, kTDisk = 103, kButton1 = 104, kButton2 = 105 };
}

TSetDirectory::TSetDirectory(HWND owner, const std::string& firstDisk)
    : TForm(TFormStyle{"TSetDirectory", "", 233, 265, false}, owner), firstDisk_(firstDisk) {
  TNewDir = &Add<TEdit>(nullptr, kTNewDir, TBounds{8, 8, 217, 21});
  TPath = &Add<TDirectoryListBox>(nullptr, kTPath, TBounds{8, 34, 217, 153}, 16);
  TDisk = &Add<TDriveComboBox>(nullptr, kTDisk, TBounds{8, 192, 217, 22}, 13);
  Button1 = &Add<TButton>(nullptr, kButton1, TBounds{40, 228, 75, 25});
  Button2 = &Add<TButton>(nullptr, kButton2, TBounds{118, 228, 75, 25});
  SetDefaultButton(Button1);
  // Like the drive list, the tree starts at the current folder.
  char current[MAX_PATH] = {};
  // This runs before the handlers are attached below, so setting the tree here writes nothing into
  // the edit or CurrentPath.
  if (GetCurrentDirectoryA(MAX_PATH, current)) TPath->SetDirectory(current);

  TNewDir->OnChange = [this] { TNewDirChange(); };
  TPath->OnChange = [this] { TPathChange(); };
  TDisk->OnChange = [this] { TDiskChange(); };
  Button1->OnClick = [this] { Button1Click(); };
  Button2->OnClick = [this] { Button2Click(); };
}

void TSetDirectory::SetTexts(TLanguage& language) {
  Button1->SetText(language.GetText(900, 6));
  Button2->SetText(language.GetText(900, 7));
  SetCaption(language.GetText(900, 9));
}

std::string TSetDirectory::ChooseDirectory(const std::string& start) {
  StartPath = start;
  CurrentPath = start;
  TNewDir->SetText(start);
  if (TPath->SetDirectory(start)) {
    TDisk->SetDrive(TPath->Drive());
  } else {
    // The start folder cannot be opened: the tree goes to the first fixed drive, the edit
    // keeps the start folder.
    if (!firstDisk_.empty() && firstDisk_[0] >= 'C' && firstDisk_[0] <= 'Z')
      TDisk->SetDrive(firstDisk_[0]);
    // The edit is set again after the drive switch, which may have moved the tree and its text
    // away from the start folder.
    TNewDir->SetText(StartPath);
  }
  TNewDir->SetFocus();
  ShowModal();
  return CurrentPath;
}

void TSetDirectory::TDiskChange() { TPath->SetDrive(TDisk->Drive()); }

void TSetDirectory::TPathChange() {
  CurrentPath = TPath->Directory();
  TNewDir->SetText(CurrentPath);
}

void TSetDirectory::TNewDirChange() { CurrentPath = TNewDir->Text(); }

void TSetDirectory::Button1Click() { Close(); }

void TSetDirectory::Button2Click() {
  // After a cancel the caller gets back exactly the folder it passed in.
  CurrentPath = StartPath;
  Close();
}
