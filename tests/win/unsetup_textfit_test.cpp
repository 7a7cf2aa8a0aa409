// No text cut off in the uninstaller's window: unsetup.exe (built beside this test) is started
// on a log that carries the texts of each language of the product's Language.dll, as setup
// writes them; every caption of its first page and of its last page is measured in the
// window's font against its control (tests/win/textfit_measure.h). The log names nothing to
// remove, so the run between the two pages changes nothing.
//
// The window is another program's: its font is the system's default GUI font, which the
// window sets on every control, and the measuring uses that stock font in this process.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/log/LogFormat.h"
#include "setup/ui/LanguageLibrary_win.h"
#include "tests/win/setup_system_testutil.h"
#include "tests/win/textfit_measure.h"

namespace {

constexpr int kTextCount = 42;  // the uninstaller's texts, section 200 of Language.dll

struct Found {
  DWORD process;
  HWND window;
};

// The uninstaller's window of process, once its caption is caption (null: none yet).
HWND UninstallWindow(DWORD process, const std::string& caption) {
  Found found = {process, nullptr};
  EnumWindows(
      [](HWND w, LPARAM lp) {
        Found& f = *reinterpret_cast<Found*>(lp);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == f.process && textfit::ClassOf(w) == "ParvaneUninstall" && IsWindowVisible(w)) {
          f.window = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found.window && textfit::TextOf(found.window) == caption ? found.window : nullptr;
}

// Waits for the window with that caption; a minute at most, so a window that never comes
// fails the case instead of hanging it.
HWND WaitForWindow(DWORD process, const std::string& caption) {
  for (int i = 0; i < 1200; ++i) {
    if (HWND w = UninstallWindow(process, caption)) return w;
    Sleep(50);
  }
  return nullptr;
}

std::string LogText(const std::vector<std::string>& texts) {
  std::string log = std::string("[") + unlog::kHead + "]\r\nTitle=Uk\xE1zkov\xFD program s dlouh\xFDm n\xE1zvem 1.0\r\n"
                    "InstallDate=27.12.2026\r\nInstallTime=23:59:59\r\n";
  for (int n = 1; n <= kTextCount; ++n) log += unlog::DialogKey(n) + "=" + texts[n - 1] + "\r\n";
  log += "[UnDir]\r\nUnDirs=0\r\n[UnSections]\r\nUnFiles=0\r\n[UnSectionsBDE]\r\nUnFiles=0\r\n";
  return log;
}

TEST(UninstallerTextFit, EveryCaptionOfTheFirstAndTheLastPageFitsInEveryLanguage) {
  TLanguage language;
  ASSERT_TRUE(language.LoadLanguageLibrary(systest::ProgramDir() + "\\Language.dll"));
  ASSERT_GE(language.LanguageCount(), 2);
  const HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  for (int32_t n = 1; n <= language.LanguageCount(); ++n) {
    SCOPED_TRACE("language " + std::to_string(n));
    language.SetLanguage(n);
    std::vector<std::string> texts;
    for (int k = 1; k <= kTextCount; ++k) texts.push_back(language.GetText(200, k));
    const std::string log = systest::WorkDir() + "\\DelList.lst";
    {
      HANDLE f = CreateFileA(log.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(f, INVALID_HANDLE_VALUE);
      const std::string text = LogText(texts);
      DWORD written = 0;
      WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
      CloseHandle(f);
    }
    std::string command = "\"" + systest::ProgramDir() + "\\unsetup.exe\" \"" + log + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));

    HWND first = WaitForWindow(pi.dwProcessId, texts[0]);
    ASSERT_NE(first, nullptr) << "the first page never came";
    for (const std::string& c : textfit::Clipped(first, {}, font)) ADD_FAILURE() << "first page: " << c;
    PostMessageA(GetDlgItem(first, IDOK), BM_CLICK, 0, 0);  // Remove

    HWND last = WaitForWindow(pi.dwProcessId, texts[28]);  // the last page's caption comes last
    ASSERT_NE(last, nullptr) << "the last page never came";
    for (const std::string& c : textfit::Clipped(last, {}, font)) ADD_FAILURE() << "last page: " << c;
    PostMessageA(GetDlgItem(last, IDOK), BM_CLICK, 0, 0);  // Close

    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
}

}  // namespace
