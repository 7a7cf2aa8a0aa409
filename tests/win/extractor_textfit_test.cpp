// No text cut off in the extractor's dialogs: the main dialog, the overwrite question, the
// error dialog and the password dialog, made from the extractor's own resources
// (extractor.rc, built into this test), are given every text the extractor puts into them
// (its message table, the button captions it switches between, file information at its
// longest) and each caption is measured in the dialog's font against its control
// (tests/win/textfit_measure.h). The dialogs here have no procedure of the extractor's: the
// texts are set as its procedures set them, one variant at a time.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "extractor/base/Format_win.h"
#include "extractor/work/Report_win.h"
#include "extractor/core/Messages.h"
#include "extractor/ui/resource.h"
#include "tests/win/textfit_measure.h"

namespace {

using namespace sfx;

INT_PTR CALLBACK Passive(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

class Dialog {
 public:
  explicit Dialog(int id)
      : window_(CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), nullptr, Passive, 0)) {}
  ~Dialog() {
    if (window_) DestroyWindow(window_);
  }
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;
  HWND Handle() const { return window_; }
  HWND Control(int id) const { return GetDlgItem(window_, id); }

 private:
  HWND window_;
};

// Each control's texts, tried one after the other (the others keep their first text); what
// does not fit, once.
using Variants = std::vector<std::pair<int, std::vector<std::string>>>;

std::set<std::string> ClippedInAnyVariant(const Dialog& dialog, const Variants& variants) {
  for (const auto& [id, texts] : variants) SetDlgItemTextA(dialog.Handle(), id, texts.front().c_str());
  std::set<std::string> clipped;
  for (const auto& [id, texts] : variants) {
    for (const std::string& text : texts) {
      SetDlgItemTextA(dialog.Handle(), id, text.c_str());
      for (const std::string& c : textfit::Clipped(dialog.Handle())) clipped.insert(c);
    }
    SetDlgItemTextA(dialog.Handle(), id, texts.front().c_str());
  }
  return clipped;
}

// "size, date, time" of a file at its longest: a size of ten digits, a two-digit day and month.
std::string LongestFileInfo() {
  SYSTEMTIME t = {};
  t.wYear = 2099;
  t.wMonth = 12;
  t.wDay = 28;
  t.wHour = 23;
  t.wMinute = 59;
  t.wSecond = 58;
  FILETIME f;
  SystemTimeToFileTime(&t, &f);
  char text[160];
  FileInfoText(4294967295ull, f, text, sizeof text);
  return text;
}

std::string WithSystemText(int message, DWORD error) {
  char text[512];
  MessageWithSystemText(message, error, text, sizeof text);
  return text;
}

TEST(ExtractorTextFit, MainDialog) {
  Dialog dialog(IDD_MAIN);
  ASSERT_NE(dialog.Handle(), nullptr);
  const Variants variants = {
      {IDC_FOLDER_LABEL, {MessageText(kMsgFolderLabel), MessageText(kMsgTempLabel)}},
      // The installer's start caption as the authoring tool writes it by default.
      {IDOK, {"&In\x9Atalova\x9D"}},
      {IDCANCEL, {textfit::TextOf(dialog.Control(IDCANCEL)), MessageText(kMsgQuit)}},
      {IDC_ABOUT, {MessageText(kMsgAboutShow), MessageText(kMsgAboutHide)}},
      {IDC_ABOUT_LINE, {"Samorozba\xBEovac\xED arch\xEDv Parvane"}},
      {IDC_LINK, {"parvane.example"}},
  };
  for (const std::string& c : ClippedInAnyVariant(dialog, variants)) ADD_FAILURE() << "main dialog: " << c;
}

TEST(ExtractorTextFit, OverwriteQuestion) {
  Dialog dialog(IDD_OVERWRITE);
  ASSERT_NE(dialog.Handle(), nullptr);
  const std::string info = LongestFileInfo();
  ASSERT_FALSE(info.empty());
  const Variants variants = {{IDC_OLD_INFO, {info}}, {IDC_NEW_INFO, {info}}};
  for (const std::string& c : ClippedInAnyVariant(dialog, variants)) ADD_FAILURE() << "overwrite question: " << c;
  // The protected-file question takes the new name's place, wrapped, without the ellipsis.
  HWND label = dialog.Control(IDC_NEW_NAME);
  SetWindowLongPtrA(label, GWL_STYLE, GetWindowLongPtrA(label, GWL_STYLE) & ~static_cast<LONG_PTR>(SS_PATHELLIPSIS));
  SetWindowTextA(label, MessageText(kMsgProtected));
  SetDlgItemTextA(dialog.Handle(), IDC_NEW_INFO, "");
  for (const std::string& c : textfit::Clipped(dialog.Handle())) ADD_FAILURE() << "protected-file question: " << c;
}

TEST(ExtractorTextFit, ErrorDialog) {
  Dialog dialog(IDD_ERROR);
  ASSERT_NE(dialog.Handle(), nullptr);
  // The reports that name a file, as they are shown: with the system's reason where they
  // have one (a short one and a long one of this system's language).
  std::vector<std::string> texts;
  for (int message : {kMsgBadData, kMsgMethod, kMsgCrc, kMsgDirIsFile, kMsgFileIsDir}) texts.push_back(MessageText(message));
  for (int message : {kMsgSeek, kMsgWrite, kMsgCreateFile, kMsgMakeDir, kMsgOpenArchive, kMsgTempFile, kMsgCommand}) {
    for (DWORD error : {DWORD{ERROR_ACCESS_DENIED}, DWORD{ERROR_SHARING_VIOLATION}, DWORD{ERROR_DISK_FULL}})
      texts.push_back(WithSystemText(message, error));
  }
  for (const std::string& c : ClippedInAnyVariant(dialog, {{IDC_ERROR_TEXT, texts}}))
    ADD_FAILURE() << "error dialog: " << c;
}

TEST(ExtractorTextFit, PasswordDialog) {
  Dialog dialog(IDD_PASSWORD);
  ASSERT_NE(dialog.Handle(), nullptr);
  for (const std::string& c : textfit::Clipped(dialog.Handle())) ADD_FAILURE() << "password dialog: " << c;
}

}  // namespace
