// parvane new DIR [--title TEXT]: a project folder that builds, installs and uninstalls as it
// is: a script with every section present and explained, its manifest, the product's language
// table and icons (carried by the tool), a readme, a licence and the product's icon. The
// folder must not exist or be empty; nothing is written over, and a failed run removes what
// it made.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tools/parvane/Commands.h"
#include "tools/parvane/Embedded.h"
#include "tools/parvane/FileIo.h"
#include "tools/parvane/SfxBuild.h"

namespace parvane {
namespace fs = std::filesystem;
namespace {

// The script; TITLE is replaced by the title (Windows-1250). Lines end in CR LF when written.
const char* const kScript = R"(; The installation script of TITLE (docs/script.md describes every key).
; Windows-1250 or UTF-8 text; `parvane check .` checks it, `parvane build . OUT` builds it.

[Parvane]
; The product: <AppTitle>, <AppName>, <Company> and <Version> in every value below.
Title=TITLE
AppName=TITLE
Company=My Company
Version=1.0
; The folder proposed in the wizard.
szDir=<ProgramFilesDir>\<AppTitle>
; Texts beside setup: the information page and the licence the user accepts.
InformationTxt=readme.txt
SoftwareLicenseTxt=licence.txt
; The main window: a gradient from dark blue to black, the title on it.
ScreenType=1
GroundType=2
Color1R=0
Color1G=0
Color1B=128
Color2R=0
Color2G=0
Color2B=0
ViewTitle=1
; The wizard's first language (1 English, 2 Czech); the restart is not preselected.
LangInit=1
Restart=0
; parvane build packs the uninstaller into the type 4 section and registers it in the list of
; installed programs.
RegisterUninstaller=1

[Dialogs]
; The wizard's pages: 1 shown, 0 not.
Welcome_Image=0
Welcome_Messages=1
Software_License_Agreement=1
Readme_Information=1
Choose_Destination_Location=1
Choose_BDE_Destination_Location=0
Setup_Type=1
Custom_Setup=1
Select_Program_Folder=1
Start_Copying_Files=1
Progress_Indicator=1
Setup_Complete=1

[Sections]
; One item a section of setup.manifest, in its order. The manifest decides the types and
; which sections are required.
Items=2
Item1Name=Program
Item1szDir=<InstallDir>
Item1InfoLine=The program and its texts
Item2Name=Uninstall
Item2szDir=<InstallDir>
Item2InfoLine=The uninstaller

[Register]
; Registry values of every installation; the uninstaller removes the keys it made.
Regs=1
Reg1Key=HKEY_CURRENT_USER\Software\<Company>\<AppName>
Reg1ValueName=InstallDir
Reg1ValueData=<InstallDir>
Reg1ValueDataType=1

[BDE Register]
; Written when a database-engine section (type 8) is installed.
Regs=0

[UnInstall Register]
; Written with the uninstaller's section (type 4): parvane build adds the entry of the list
; of installed programs here. Values of your own go under the same key.
Regs=0

[UserScript Register]
; Written when a section of type 32 is installed.
Regs=0

[Program Manager]
; The start menu group and its items.
GroupName=<AppTitle>
Items=1
Item1Name=Read me
Item1Path=<InstallDir>\readme.txt

[ShortCuts]
; Shortcuts, e.g. Item1Name=TITLE, Item1Path=<SHDesktop>, Item1FileName=<InstallDir>\program.exe
Items=0

[Associate]
; File types the product opens, e.g. Item1Ext=.myext, Item1Desc=My document,
; Item1Prg=<InstallDir>\program.exe
Items=0

[Last Running]
; Programs started after the copy, e.g. Run1CmdLine=""<InstallDir>\program.exe"" (the
; outer quotes are taken away when the script is read), Run1Wait=1
Runs=0
)";

// The manifest's sections must match the script's [Sections] items in order, two here; "short" and
// "long" fit the 3- and 10-character limits. It is written with LF only, which the manifest parser
// accepts.
const char* const kManifest = R"(# The package of TITLE (docs/pak.md): one section a [Sections] item of setup.iss, in order.
# Source paths are relative to this folder; add your program's files to the first section.
version 2.0.0
short PRD
long "Product"

section type=0 must=1 init=1        # Item1: the program
file readme.txt
file product.ico

section type=4 must=1 init=1        # Item2: the uninstaller (parvane build adds unsetup.exe)
)";

// These texts already end lines in CR LF, so they skip CrLf.
const char* const kReadme = "TITLE\r\n\r\nWhat the product does, and what is new in this version.\r\n";
const char* const kLicence = "TITLE\r\n\r\nThe terms under which the product may be used.\r\n";

std::string WithTitle(std::string text, const std::string& title) {
  // The search resumes after the inserted title, so a title that itself contains "TITLE" is not
  // replaced again.
  for (size_t at = text.find("TITLE"); at != std::string::npos; at = text.find("TITLE", at + title.size()))
    text.replace(at, 5, title);
  return text;
}

std::string CrLf(const std::string& text) {
  // A '\r' goes in only before an LF not already preceded by one, so existing CR LF pairs stay as
  // they are.
  std::string out;
  for (char c : text) {
    if (c == '\n' && (out.empty() || out.back() != '\r')) out += '\r';
    out += c;
  }
  return out;
}

// A 32 x 32 icon of 32 bits per pixel: a blue square with a white frame.
std::vector<uint8_t> ProductIcon() {
  // pixels is 32*32*4 = 4096 bytes; the AND mask takes one bit a pixel with rows padded to 4
  // bytes, 32*4 = 128, so image = 40 + 4096 + 128 = 4264.
  const uint32_t size = 32, pixels = size * size * 4, mask = size * 4;
  const uint32_t image = 40 + pixels + mask;
  std::vector<uint8_t> ico;
  const auto u16 = [&](uint32_t v) { ico.push_back(uint8_t(v)); ico.push_back(uint8_t(v >> 8)); };
  const auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
  // Reserved 0, type 1 (icon), one image.
  u16(0); u16(1); u16(1);                                  // directory: an icon of one image
  // Width and height 32, colour count 0, reserved 0.
  ico.push_back(uint8_t(size)); ico.push_back(uint8_t(size)); ico.push_back(0); ico.push_back(0);
  // The image starts at 22: the 6-byte header plus the one 16-byte directory entry.
  u16(1); u16(32); u32(image); u32(6 + 16);                // planes, bits, bytes, offset
  // The height is given as 64 because the colour image and the AND mask are stacked in one bitmap.
  u32(40); u32(size); u32(size * 2); u16(1); u16(32);      // bitmap header: XOR and AND heights
  // No compression, the image byte count, then resolution and palette fields left at 0.
  u32(0); u32(pixels + mask); u32(0); u32(0); u32(0); u32(0);
  for (uint32_t y = 0; y < size; ++y)
    for (uint32_t x = 0; x < size; ++x) {
      // A frame 3 pixels wide; the picture is symmetric, so the bottom-up row order of the bitmap
      // does not change it.
      const bool frame = x < 3 || y < 3 || x >= size - 3 || y >= size - 3;
      ico.push_back(frame ? 255 : 160);                    // blue, green, red, alpha
      ico.push_back(frame ? 255 : 64);
      ico.push_back(frame ? 255 : 0);
      ico.push_back(255);
    }
  // An all-zero AND mask leaves every pixel opaque.
  ico.insert(ico.end(), mask, 0);                          // AND mask: every pixel shown
  return ico;
}

bool IsEmptyOrMissing(const std::string& dir) {
  std::error_code ec;
  if (!fs::exists(FsPath(dir), ec)) return true;
  // A path that exists but is not a directory counts as not empty and is refused.
  return fs::is_directory(FsPath(dir), ec) && fs::is_empty(FsPath(dir), ec);
}

int New(const std::string& dir, const std::string& title_utf8) {
  std::string title;
  // The title goes into script values and file texts in Windows-1250, so it must convert, be
  // non-empty and stay on one line.
  if (!Utf8To1250(title_utf8, &title).ok() || title.empty() ||
      title.find_first_of("\r\n") != std::string::npos) {
    std::fprintf(stderr, "parvane new: --title %s: the title must be one line that Windows-1250 can hold\n",
                 title_utf8.c_str());
    return 1;
  }
  if (!IsEmptyOrMissing(dir)) {
    std::fprintf(stderr, "parvane new: %s: the folder is not empty; give a new one\n", dir.c_str());
    return 1;
  }
  const auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  const auto embedded = [](const EmbeddedFile& f) { return std::vector<uint8_t>(f.data, f.data + f.size); };
  // Files are written in this order; on a failure the ones already written are removed.
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
      {"setup.iss", bytes(CrLf(WithTitle(kScript, title)))},
      {"setup.manifest", bytes(WithTitle(kManifest, title))},
      {"readme.txt", bytes(WithTitle(kReadme, title))},
      {"licence.txt", bytes(WithTitle(kLicence, title))},
      {"product.ico", ProductIcon()},
      {"language/texts.txt", embedded(kEmbeddedTexts)},
      {"language/english.ico", embedded(kEmbeddedEnglishIcon)},
      {"language/czech.ico", embedded(kEmbeddedCzechIcon)},
  };
  std::error_code ec;
  // Which folders this run creates is recorded before creating them, so a failed run removes only
  // its own.
  const bool made = !fs::exists(FsPath(dir), ec);
  const bool language_made = !fs::exists(FsPath(dir) / "language", ec);
  // Errors are ignored here; a missing folder surfaces as a failed write below.
  fs::create_directories(FsPath(dir) / "language", ec);
  std::vector<std::string> written;
  for (const auto& [name, data] : files) {
    const std::string path = PathText(FsPath(dir) / FsPath(name));
    if (!WriteFileAtomic(path, data).ok()) {
      std::fprintf(stderr, "parvane new: %s: cannot write the file\n", path.c_str());
      for (const std::string& w : written) RemoveFile(w);
      // fs::remove deletes only empty directories, so a folder that still holds other files stays.
      if (language_made) fs::remove(FsPath(dir) / "language", ec);
      if (made) fs::remove(FsPath(dir), ec);
      return 1;
    }
    written.push_back(path);
  }
  std::printf(
      "%s: a new project of \"%s\": setup.iss (the script), setup.manifest (the package's files),\n"
      "readme.txt, licence.txt, product.ico and language/ (the product's texts and icons).\n"
      "Next:\n"
      "  1. Put your program's files into %s and name them in the first section of setup.manifest\n"
      "     (a program to start at the end, shortcuts and file types: setup.iss, docs/script.md).\n"
      "  2. parvane check %s\n"
      "  3. parvane build %s OUT_DIR   (the native tool also needs --setup, --stub and --unsetup:\n"
      "     the Windows programs setup.exe, extractor.exe and unsetup.exe)\n"
      "  4. Try OUT_DIR/Install.exe, and remove the product again from the list of installed programs.\n",
      dir.c_str(), title_utf8.c_str(), dir.c_str(), dir.c_str(), dir.c_str());
  return 0;
}

}  // namespace

void AddNewCommand(CLI::App& app, int* exit_code) {
  // The option values live in shared_ptrs captured by the callback, so they outlive this function;
  // the callback runs after parsing and leaves New's result in *exit_code.
  auto dir = std::make_shared<std::string>();
  auto title = std::make_shared<std::string>("My Product");
  CLI::App* cmd = app.add_subcommand("new", "make a project folder that builds, installs and uninstalls as it is");
  cmd->add_option("DIR", *dir, "the new project's folder (missing or empty)")->required();
  cmd->add_option("--title", *title, "the product's title (default \"My Product\")")->type_name("TEXT");
  cmd->callback([dir, title, exit_code] { *exit_code = New(*dir, *title); });
}

}  // namespace parvane
