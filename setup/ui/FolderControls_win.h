// The two controls of the directory chooser: a folder tree of one drive and a list of the
// drives. Both are standard windows (an owner-drawn LISTBOX whose items hold the folder
// names, a drop-down COMBOBOX), so drivers read the names as they read any list.
//
// The tree shows the drive's root, every folder down to the current one, and the current
// folder's sub-folders (sorted, without regard to case); a double click opens a folder.
// Nothing here checks more than that a folder can be listed.
#pragma once

#include <string>
#include <vector>

#include "setup/ui/Forms_win.h"

class TDirectoryListBox : public TListBox {
 public:
  TDirectoryListBox(TPanel& panel, int id, TBounds bounds, int itemHeight);
  // The current folder ("C:\", "C:\Program Files\Example").
  const std::string& Directory() const { return directory_; }
  // Opens folder; false, changing nothing, when it cannot be listed. OnChange runs after
  // a change.
  bool SetDirectory(const std::string& folder);
  // Upper-case drive letter of the current folder, or 0 before the first folder.
  char Drive() const;
  // Moves to the drive's current folder (its root when the system keeps none); nothing
  // when the drive is the current one. False when the drive cannot be opened.
  bool SetDrive(char letter);
  std::function<void()> OnChange;

 protected:
  void Command(WORD code) override;
  bool DrawItem(const DRAWITEMSTRUCT& item) override;

 private:
  std::string PathOfItem(int index) const;
  std::string directory_;
  std::vector<int> levels_;  // indentation level of each item
  int currentItem_ = -1;     // the item of the current folder
};

class TDriveComboBox : public TControl {
 public:
  TDriveComboBox(TPanel& panel, int id, TBounds bounds, int fontHeight);
  // Lists the drives present now, "C:" or "C: [label]", letters in upper case.
  void Refresh();
  char Drive() const;  // the chosen drive's letter, 0 when none
  // Chooses the drive; OnChange runs when the choice changed. False for a drive not listed.
  bool SetDrive(char letter);
  std::function<void()> OnChange;

 protected:
  void Command(WORD code) override;

 private:
  std::vector<char> letters_;
  char drive_ = 0;
};
