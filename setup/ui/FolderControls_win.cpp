/*
 * Implements a one-drive folder tree and a drive drop-down as owner-drawn or standard list
 * windows. TDirectoryListBox::SetDirectory normalises a path and lists its sub-folders. It then
 * refills the list with the path's parts (root first) followed by the sub-folders, keeping levels_
 * parallel to the items and currentItem_ on the last path part. PathOfItem turns an item back into
 * a path, so a double click feeds SetDirectory again. TDriveComboBox keeps letters_ parallel to
 * the combo entries and drive_ as the chosen letter, and both controls raise OnChange only when
 * their value really changes.
 */
#include "setup/ui/FolderControls_win.h"

#include <algorithm>
#include <cctype>

namespace {

char UpperLetter(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool HasDriveRoot(const std::string& path) {
  return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
         path[2] == '\\';
}

// The sub-folders of folder (hidden ones left out), sorted; false when it cannot be listed.
bool ListFolders(const std::string& folder, std::vector<std::string>& names) {
  // Callers pass a non-empty path; a root already ends in a separator, so "C:\" gives "C:\*" while
  // "C:\Windows" gives "C:\Windows\*".
  const std::string pattern = folder + (folder.back() == '\\' ? "*" : "\\*");
  WIN32_FIND_DATAA data;
  TFindHandle find(FindFirstFileA(pattern.c_str(), &data));
  // When the search cannot start, the folder counts as unreadable and names is left untouched.
  if (!find) return false;
  do {
    const std::string name = data.cFileName;
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) continue;
    if (name == "." || name == "..") continue;
    names.push_back(name);
  } while (FindNextFileA(find.Get(), &data));
  // Sorted without regard to case, so "apps", "Bin", "cache" keep that order.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return lstrcmpiA(a.c_str(), b.c_str()) < 0;
  });
  return true;
}

}  // namespace

// ---- TDirectoryListBox ----

TDirectoryListBox::TDirectoryListBox(TPanel& panel, int id, TBounds bounds, int itemHeight)
    : TListBox(panel, id, bounds, TListBoxStyle{itemHeight, false, true}, LBS_OWNERDRAWFIXED,
               false) {}

bool TDirectoryListBox::SetDirectory(const std::string& folder) {
  if (folder.empty()) return false;
  char buffer[MAX_PATH] = {};
  // A relative folder is resolved against the process's current directory; a result at or above
  // MAX_PATH does not fit and is refused rather than cut.
  const DWORD n = GetFullPathNameA(folder.c_str(), MAX_PATH, buffer, nullptr);
  if (n == 0 || n >= MAX_PATH) return false;
  std::string full(buffer, n);
  // Paths such as "\\server\share" fail this test.
  if (!HasDriveRoot(full)) return false;  // folders of lettered drives only
  // Upper case keeps Drive() comparable with the letters of TDriveComboBox.
  full[0] = UpperLetter(full[0]);
  while (full.size() > 3 && full.back() == '\\') full.pop_back();

  std::vector<std::string> subFolders;
  // Listing happens before the list is touched, so an unreadable folder leaves the items and
  // directory_ as they were.
  if (!ListFolders(full, subFolders)) return false;

  // "C:\Program Files\Example" splits into "C:\", "Program Files", "Example"; the end > start test
  // drops empty pieces from doubled separators.
  std::vector<std::string> parts{full.substr(0, 3)};
  for (size_t start = 3; start < full.size();) {
    size_t end = full.find('\\', start);
    if (end == std::string::npos) end = full.size();
    if (end > start) parts.push_back(full.substr(start, end - start));
    start = end + 1;
  }

  // Redraw stays off while the items are rebuilt and is turned back on, with a full repaint, once
  // they are all in.
  SendMessageA(handle_, WM_SETREDRAW, FALSE, 0);
  Clear();
  // DrawItem reads levels_ by item number, so it must be filled in the same order as the Add
  // calls.
  levels_.clear();
  for (size_t i = 0; i < parts.size(); ++i) {
    Add(parts[i]);
    // A part's level is its position: the root 0, "Program Files" 1, "Example" 2.
    levels_.push_back(static_cast<int>(i));
  }
  for (const std::string& name : subFolders) {
    Add(name);
    // Every sub-folder sits one level below the current folder, level 3 under "C:\Program
    // Files\Example".
    levels_.push_back(static_cast<int>(parts.size()));
  }
  // Items up to currentItem_ are the path; items after it are sub-folders, a split that PathOfItem
  // and DrawItem rely on.
  currentItem_ = static_cast<int>(parts.size()) - 1;
  SetItemIndex(currentItem_);
  SendMessageA(handle_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(handle_, nullptr, TRUE);

  // The list is rebuilt even when the folder is the same, but OnChange only runs for a folder that
  // differs beyond letter case.
  const bool changed = lstrcmpiA(full.c_str(), directory_.c_str()) != 0;
  directory_ = full;
  if (changed && OnChange) OnChange();
  return true;
}

char TDirectoryListBox::Drive() const {
  return directory_.empty() ? 0 : directory_[0];
}

bool TDirectoryListBox::SetDrive(char letter) {
  letter = UpperLetter(letter);
  if (letter == Drive()) return true;
  const char drive[3] = {letter, ':', 0};
  char buffer[MAX_PATH] = {};
  // "C:" without a separator resolves to the folder the system keeps for that drive; if that fails
  // or cannot be opened, the drive's root is tried.
  const DWORD n = GetFullPathNameA(drive, MAX_PATH, buffer, nullptr);
  if (n > 0 && n < MAX_PATH && SetDirectory(std::string(buffer, n))) return true;
  return SetDirectory(std::string(drive) + "\\");
}

std::string TDirectoryListBox::PathOfItem(int index) const {
  // An index out of range, such as -1 with no selection, gives the current folder, so the double
  // click just reopens it.
  if (index < 0 || index >= Count()) return directory_;
  if (index > currentItem_) {
    // A root such as "C:\" already ends in a separator, so none is added after it.
    return directory_ + (directory_.back() == '\\' ? "" : "\\") + Item(index);
  }
  std::string path = Item(0);
  // Item 0 carries its own separator: index 2 joins "C:\" + "Program Files" + "\Example".
  for (int i = 1; i <= index; ++i) path += (i > 1 ? "\\" : "") + Item(i);
  return path;
}

void TDirectoryListBox::Command(WORD code) {
  if (code == LBN_DBLCLK) {
    // A folder that cannot be opened leaves the tree unchanged.
    SetDirectory(PathOfItem(ItemIndex()));
    return;
  }
  TListBox::Command(code);
}

bool TDirectoryListBox::DrawItem(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  const RECT r = item.rcItem;
  // An itemID of -1 comes for an empty list; only the focus rectangle is drawn.
  if (item.itemID == static_cast<UINT>(-1)) {
    if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &r);
    return true;
  }
  const int index = static_cast<int>(item.itemID);
  FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
  // A missing level falls back to 0 instead of reading past levels_.
  const int level = index < static_cast<int>(levels_.size()) ? levels_[static_cast<size_t>(index)] : 0;
  // Each level indents by 8 pixels: level 2 starts 18 pixels from the row's left edge.
  const int x = r.left + 2 + level * 8;
  // A folder: tab and body; the folders down to the current one are drawn open (white).
  const int mid = (r.top + r.bottom) / 2;
  RECT body = {x, mid - 4, x + 14, mid + 5};
  RECT tab = {x, mid - 6, x + 6, mid - 4};
  // The brush is made for each drawing and deleted after both fills.
  HBRUSH fill = CreateSolidBrush(index <= currentItem_ ? RGB(255, 255, 255) : RGB(255, 220, 110));
  FillRect(dc, &tab, fill);
  FillRect(dc, &body, fill);
  DeleteObject(fill);
  FrameRect(dc, &body, GetSysColorBrush(COLOR_BTNSHADOW));

  const std::string name = Item(index);
  RECT text = {x + 18, r.top, r.right, r.bottom};
  SIZE extent = {};
  GetTextExtentPoint32A(dc, name.c_str(), static_cast<int>(name.size()), &extent);
  // The highlight covers only the text plus 4 pixels, clipped to the row.
  text.right = std::min<LONG>(r.right, text.left + extent.cx + 4);
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  FillRect(dc, &text, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  RECT inner = {text.left + 2, text.top, text.right, text.bottom};
  DrawTextA(dc, name.c_str(), static_cast<int>(name.size()), &inner,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &text);
  return true;
}

// ---- TDriveComboBox ----

TDriveComboBox::TDriveComboBox(TPanel& panel, int id, TBounds bounds, int fontHeight)
    : TControl(panel, id, bounds) {
  Create("COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 0, "");
  SetFont(form_.FontOf(fontHeight, false));
  // The window's height includes its drop-down list.
  SetWindowPos(handle_, nullptr, 0, 0, bounds_.Width, bounds_.Height + 200,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The list is filled as soon as the window exists.
  Refresh();
}

void TDriveComboBox::Refresh() {
  SendMessageA(handle_, CB_RESETCONTENT, 0, 0);
  letters_.clear();
  const DWORD mask = GetLogicalDrives();
  char current[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, current);
  int selected = -1;
  for (int i = 0; i < 26; ++i) {
    // Bit i of the mask stands for drive 'A' + i.
    if (!(mask & (1u << i))) continue;
    const char letter = static_cast<char>('A' + i);
    const char root[4] = {letter, ':', '\\', 0};
    std::string text = std::string(1, letter) + ":";
    const UINT type = GetDriveTypeA(root);
    // Labels are read only for fixed, network and RAM drives, so removable drives are never asked
    // for one.
    if (type == DRIVE_FIXED || type == DRIVE_REMOTE || type == DRIVE_RAMDISK) {
      char label[MAX_PATH] = {};
      if (GetVolumeInformationA(root, label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0) &&
          label[0] != 0)
        text += std::string(" [") + label + "]";
    }
    // letters_ grows right after each string, so combo entry i is letters_[i].
    SendMessageA(handle_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // When the current directory cannot be read, current[0] is 0, nothing is preselected and
    // drive_ keeps its earlier letter.
    if (UpperLetter(current[0]) == letter) selected = static_cast<int>(letters_.size());
    letters_.push_back(letter);
  }
  // Refresh never raises OnChange, even when drive_ changes here.
  if (selected >= 0) {
    SendMessageA(handle_, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    drive_ = letters_[static_cast<size_t>(selected)];
  }
}

char TDriveComboBox::Drive() const { return drive_; }

bool TDriveComboBox::SetDrive(char letter) {
  letter = UpperLetter(letter);
  const auto it = std::find(letters_.begin(), letters_.end(), letter);
  if (it == letters_.end()) return false;
  // The selection is set even for the same drive, which puts the combo back in step with drive_.
  SendMessageA(handle_, CB_SETCURSEL, static_cast<WPARAM>(it - letters_.begin()), 0);
  if (letter == drive_) return true;
  drive_ = letter;
  if (OnChange) OnChange();
  return true;
}

void TDriveComboBox::Command(WORD code) {
  if (code != CBN_SELCHANGE) return;
  const LRESULT i = SendMessageA(handle_, CB_GETCURSEL, 0, 0);
  // CB_ERR comes when nothing is selected.
  if (i == CB_ERR || static_cast<size_t>(i) >= letters_.size()) return;
  const char letter = letters_[static_cast<size_t>(i)];
  if (letter == drive_) return;
  drive_ = letter;
  if (OnChange) OnChange();
}
