// TSetup: the in-memory model of one installation set. Every value of the installation
// script, its item lists, the checked header of the package and the switches that tell the
// wizard which pages to show.
//
// LoadSetup fills it in one fixed order: the main section (which also gives the model's
// expander, made from the start-up expander it is handed, the values <AppName>, <Company>,
// <Version>, <AppTitle> and the default <InstallDir>), the page switches and the nine
// lists, then the package header is checked against the script; every broken rule is one
// bit of Params.LoadFlags (LoadReport.h names them). Only when nothing is wrong are the
// final page switches derived, the section records completed from the package and the
// default <BDEInstallDir> set.
//
// LoadSetup may run again on the same object: the lists are emptied first and the main
// section overwrites every field it reads. The script is never written.
//
// Ownership: a TSetup owns its nine lists; each list owns its records. One instance is used
// for the whole run, held by the run's state (setup/app/RunState_win.h), and only read once
// loaded: what the user chooses lives in the choices record (Choices.h). Single-threaded.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "setup/package/PackageFormat.h"
#include "setup/script/ItemLists.h"
#include "setup/script/Macros.h"

class TIniFile;

// Values of the main section "Parvane", the package-header copy and the load result.
struct TParamInstall {
  std::string Title;               // <AppTitle>; the main window's title
  std::string AppName;             // <AppName>
  std::string Company;             // <Company>
  std::string Version;             // <Version>
  std::string szDir;               // default installation folder, a macro text
  std::string szDirReg;            // "REGISTRY:..." reference that overrides szDir
  std::string InformationTxt;      // page 40's text file, relative to the setup folder
  std::string SoftwareLicenseTxt;  // page 30's agreement text file
  std::string WelcomeImage;        // page 10's JPEG picture
  std::string GroundImage;         // the main window's background JPEG
  uint8_t ScreenType = 0;          // 2: borderless main window; else a sizeable frame
  uint8_t GroundType = 0;          // 1 first colour, 2 and 4 gradients, 8 the picture
  uint8_t ViewType = 0;            // picture: 1 tiled, 2 centred, 4 stretched
  uint8_t Color1R = 0, Color1G = 0, Color1B = 0;
  uint8_t Color2R = 0, Color2G = 0, Color2B = 0;
  bool ViewTitle = false;          // show Title on the main window
  uint8_t LangInit = 0;            // the wizard's first language
  bool BackUpFiles = false;        // keep copies of replaced files (wizard page 115)
  TPackageHead PackageHead;        // the package header as read
  uint8_t LoadFlags = 0;           // LoadSetup's result bits; 0 when all is well
  bool Restart = false;            // the last page preselects restarting Windows
  std::string Temp;                // read and kept
  std::string TempDir;             // read and kept
};

// Wizard page codes (index into TSetup::Pages).
enum : uint8_t {
  kPageWelcomeImage = 10,
  kPageWelcomeMessages = 20,
  kPageLicense = 30,
  kPageInformation = 40,
  kPageDestination = 70,
  kPageBDEDestination = 80,
  kPageSetupType = 90,
  kPageCustomSetup = 100,
  kPageProgramFolder = 110,
  kPageBackUp = 115,
  kPageStartCopying = 120,
  kPageProgress = 130,
  kPageComplete = 140,
};

class TSetup {
 public:
  TSetup();
  ~TSetup();
  TSetup(const TSetup&) = delete;
  TSetup& operator=(const TSetup&) = delete;

  TParamInstall Params;
  TRegItems Regs;            // "Register"
  TRegItems RegsBDE;         // "BDE Register"
  TRegItems RegsInstall;     // "UnInstall Register"
  TRegItems RegsUserScript;  // "UserScript Register"
  TRunItems Runs;            // "Last Running"
  TGroupItems Groups;        // "Program Manager"
  TShortCutItems ShortCuts;  // "ShortCuts"
  TAssociateItems Associates;  // "Associate"
  TSectionItems Sections;    // "Sections"
  // Pages[c]: the wizard shows page c. Indexed by page code 1..140 (index 0 unused);
  // only the codes above are ever true.
  std::array<bool, 141> Pages{};
  // The start-up values with the main section's and the default folders (<InstallDir>,
  // <BDEInstallDir>); the run's expander is built from it and the user's choices.
  TExpander Macros;

  // Empties the nine lists (and the group name) and turns every page switch off; Params
  // stays.
  void ClearSetup();
  // Reads the main section into Params and makes Macros: startup with the main-section
  // values and <InstallDir> (a "REGISTRY:" folder read through registry, else the default
  // folder expanded); always true.
  bool ReadMainSection(const TIniFile& script, const std::string& section,
                       const TExpander& startup = TExpander(),
                       const TRegistryReader* registry = nullptr);
  // Reads the 12 page keys of the section into Pages; always true.
  bool ReadDialogs(const TIniFile& script, const std::string& section);
  // Empties the lists and reads every section of a parsed script in the loader's order (the
  // main section, the page switches, the nine lists); the first steps of LoadSetup.
  void ReadScript(const TIniFile& script, const TExpander& startup = TExpander(),
                  const TRegistryReader* registry = nullptr);
  // Loads the script and checks the package (see above); startup and registry are what
  // the main section's folder is expanded and read with (the authoring tool has neither).
  // True exactly when LoadFlags ends as 0. Input/output errors while the package's
  // directory is read (TSetupError) reach the caller; LoadFlags then stays 128 ("nothing
  // checked").
  bool LoadSetup(const std::string& script, const std::string& package,
                 const TExpander& startup = TExpander(), const TRegistryReader* registry = nullptr);
};
