// setup_ui_host.exe: shows setup's wizard for an installation set the way the main window
// does, without copying anything, for the end-to-end tests that drive the wizard through
// its windows (tests/e2e/test_setup_wizard*.py).
//
//   setup_ui_host FOLDER [--bde-present] [--conflict NAME|DESCRIPTION|VERSION ...]
//
// FOLDER holds Setup.iss, Setup.pak and Language.dll (and the texts and the welcome
// picture, a .bmp here, that the script names). The host loads the script, prepares the
// wizard, shows it from its first page, and when the user starts the copy asks the conflict
// dialog once for each --conflict, then shows the completion page when the script wants it.
// What the user chose is written to FOLDER\wizard-result.txt, one "key=value" a line, after
// each showing (with the texts of the edits and the summary, which other processes cannot
// read), so a test can read it once the program has ended.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "setup/install/Install_win.h"
#include "setup/package/PackageDrive_win.h"
#include "setup/script/Choices.h"
#include "setup/script/Macros.h"
#include "setup/script/Macros_win.h"
#include "setup/script/Setup.h"
#include "setup/ui/LanguageLibrary_win.h"
#include "setup/ui/SetDirectory_win.h"
#include "setup/ui/SetInstall_win.h"
#include "setup/ui/ViewConflict_win.h"

namespace {

std::vector<std::string> ReadLines(const std::string& path, bool& found) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  found = static_cast<bool>(in);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The existing program groups: sub-folders of the shell's "PROGRAMS" folder.
std::vector<std::string> ExistingGroups(const TRegistryReader& registry) {
  std::vector<std::string> names;
  const std::string folder = ShellFolder(&registry, "PROGRAMS");
  if (folder.empty()) return names;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (data.dwFileAttributes == FILE_ATTRIBUTE_DIRECTORY && data.cFileName[0] != '.')
      names.push_back(data.cFileName);
  } while (FindNextFileA(find, &data));
  FindClose(find);
  return names;
}

// A picture held in a memory device context while the wizard is prepared.
struct HeldPicture {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  int width = 0, height = 0;
  HeldPicture() = default;
  HeldPicture(const HeldPicture&) = delete;
  HeldPicture& operator=(const HeldPicture&) = delete;
  ~HeldPicture() {
    if (dc) {
      SelectObject(dc, old);
      DeleteDC(dc);
    }
    if (bitmap) DeleteObject(bitmap);
  }
  void Hold(HBITMAP b, int w, int h) {
    bitmap = b;
    width = w;
    height = h;
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bitmap);
  }
  TPictureSource Source() const { return {dc, width, height}; }
};

// A side picture for Image2: a vertical blend, so screenshots show where it lies.
void PaintSidePicture(HeldPicture& picture) {
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 120, 260);
  ReleaseDC(nullptr, screen);
  picture.Hold(bitmap, 120, 260);
  for (int y = 0; y < 260; ++y) {
    HBRUSH brush = CreateSolidBrush(RGB(0, 40 + y / 4, 120 + y / 3));
    RECT row = {0, y, 120, y + 1};
    FillRect(picture.dc, &row, brush);
    DeleteObject(brush);
  }
}

bool LoadWelcomePicture(HeldPicture& picture, const std::string& path) {
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  if (!bitmap) return false;
  BITMAP info = {};
  GetObjectA(bitmap, sizeof info, &info);
  picture.Hold(bitmap, info.bmWidth, info.bmHeight);
  return true;
}

void WriteResult(const std::string& path, const std::string& stage, TSetInstall& wizard,
                 const TSetup& setup, const std::vector<int>& answers) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  const TWizardModel& m = wizard.Model();
  out << "stage=" << stage << "\n";
  out << "WizardResult=" << int(m.WizardResult) << "\n";
  out << "SetupType=" << int(m.SetupType) << "\n";
  out << "InstallBDE=" << int(m.InstallBDE) << "\n";
  out << "LanguageNo=" << m.LanguageNo << "\n";
  const TChoices& c = m.Choices();
  out << "BackUpFiles=" << int(c.BackUpFiles) << "\n";
  out << "GroupName=" << c.GroupName << "\n";
  out << "AppGroupName=" << ChoicesExpander(setup.Macros, c).Value(TMacro::AppGroupName) << "\n";
  out << "InstallDir=" << c.InstallDir << "\n";
  out << "BDEInstallDir=" << c.BDEInstallDir << "\n";
  for (size_t i = 0; i < c.Sections.size(); ++i) {
    const TSectionItem& s = c.Sections[i];
    out << "Section" << i << "=" << s.Name << "|InstInit=" << int(s.InstInit)
        << "|Selected=" << int(s.Selected) << "\n";
  }
  for (size_t i = 0; i < answers.size(); ++i) out << "Conflict" << i + 1 << "=" << answers[i] << "\n";
  // What the edits and the summary hold (other processes cannot read an edit's text).
  std::string summary = wizard.Memo3->Text();
  for (size_t at = summary.find("\r\n"); at != std::string::npos; at = summary.find("\r\n", at))
    summary.replace(at, 2, "|");
  out << "Summary=" << summary << "\n";
  out << "Edit2=" << wizard.Edit2->Text() << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: setup_ui_host FOLDER [--bde-present] [--conflict N|D|V ...]\n");
    return 2;
  }
  const std::string folder = argv[1];
  bool bdePresent = false;
  std::vector<std::string> conflicts;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--bde-present") bdePresent = true;
    if (arg == "--conflict" && i + 1 < argc) conflicts.push_back(argv[++i]);
  }
  const std::string resultPath = folder + "\\wizard-result.txt";
  DeleteFileA(resultPath.c_str());

  TWinRegistryReader registry;
  const TExpander startup = StartupExpander(AskStartupFacts(), &registry);
  const std::string package = folder + "\\Setup.pak";
  TSetup setup;
  if (!setup.LoadSetup(folder + "\\Setup.iss", package, startup, &registry)) {
    std::fprintf(stderr, "setup_ui_host: the set does not load (flags %d)\n", setup.Params.LoadFlags);
    return 1;
  }

  TLanguage language;
  TSetInstallEnv env;
  env.SetupDir = folder;
  env.BDEPresent = bdePresent;
  env.DiskFreeSpace = [](const std::string& path) { return DiskFreeSpace(path); };
  env.SizeText = [](int64_t bytes) { return SizeText(bytes, false); };
  TSetDirectory chooser(nullptr, setup.Macros.Value(TMacro::FirstDisk));
  TSetInstall wizard(setup, language, chooser, env);
  TViewConflict conflict;

  // The main window's preparation of the wizard.
  TWizardContent content;
  HeldPicture side, welcome;
  PaintSidePicture(side);
  content.Side = side.Source();
  if (!setup.Params.WelcomeImage.empty() &&
      LoadWelcomePicture(welcome, folder + "\\" + setup.Params.WelcomeImage))
    content.Welcome = welcome.Source();
  if (!setup.Params.SoftwareLicenseTxt.empty())
    content.Licence = ReadLines(folder + "\\" + setup.Params.SoftwareLicenseTxt, content.LicenceRead);
  if (!setup.Params.InformationTxt.empty())
    content.Information = ReadLines(folder + "\\" + setup.Params.InformationTxt, content.InformationRead);
  content.ProgramGroups = ExistingGroups(registry);
  wizard.Prepare(content);
  wizard.CentreOnScreen();
  wizard.Model().UpdateDiskSizes(package, QueryDriveGeometry);

  wizard.FirstPage();
  wizard.ShowModal();
  std::vector<int> answers;
  WriteResult(resultPath, "wizard", wizard, setup, answers);
  if (wizard.WizardResult() == 0) return 0;

  for (const std::string& c : conflicts) {
    const size_t a = c.find('|');
    const size_t b = a == std::string::npos ? a : c.find('|', a + 1);
    if (b == std::string::npos) continue;
    answers.push_back(conflict.ShowConflict(language, c.substr(0, a), c.substr(a + 1, b - a - 1), c.substr(b + 1)));
  }
  if (wizard.WizardResult() == 1 && setup.Pages[kPageComplete]) {
    wizard.Model().Page = kPageComplete;
    wizard.ShowPage(kPageComplete);
    wizard.ShowModal();
  }
  WriteResult(resultPath, "end", wizard, setup, answers);
  return 0;
}
