// Loading of the script model: the main section, the page switches, the nine lists, the
// package check and the completion of the section records. The script is parsed once per
// LoadSetup.
#include "setup/script/Setup.h"

#include "setup/package/Package.h"

#include "setup/script/IniFile.h"
#include "setup/script/LoadReport.h"
#include "setup/script/Macros.h"

namespace {

// The page switches read from "Dialogs": page code and key.
struct TPageKey {
  // Page code; ReadDialogs uses it as the index into TSetup::Pages.
  uint8_t page;
  const char* key;
};
// kPageBackUp has no key here, so the script cannot switch it. LoadSetup turns it on after the
// package check.
constexpr TPageKey kPageKeys[] = {
    {kPageWelcomeImage, "Welcome_Image"},
    {kPageWelcomeMessages, "Welcome_Messages"},
    {kPageLicense, "Software_License_Agreement"},
    {kPageInformation, "Readme_Information"},
    {kPageDestination, "Choose_Destination_Location"},
    {kPageBDEDestination, "Choose_BDE_Destination_Location"},
    {kPageSetupType, "Setup_Type"},
    {kPageCustomSetup, "Custom_Setup"},
    {kPageProgramFolder, "Select_Program_Folder"},
    {kPageStartCopying, "Start_Copying_Files"},
    {kPageProgress, "Progress_Indicator"},
    {kPageComplete, "Setup_Complete"},
};

// The package acceptance rules; each broken rule is one LoadFlags bit.
uint8_t CheckPackageHead(const TPackageHead& head, int32_t scriptSections) {
  // An unreadable header tells nothing beyond that: its other fields are not the package's.
  if (head.ReadFailed) return kLoadHeadUnreadable;
  // Rules are checked independently and their bits are OR-ed, so a package with the wrong
  // identifier and a wrong sum reports both bits at once.
  uint8_t flags = 0;
  if (head.Identifier != "PAK") flags |= kLoadBadIdentifier;
  if (head.StoredSum != head.ComputedSum) flags |= kLoadBadChecksum;
  if (head.Version[0] != 2 && head.Version[1] != 0 && head.Version[2] != 0) flags |= kLoadBadVersion;
  // LoadSetup later pairs script section s with package directory entry s by position, so the
  // counts must agree.
  if (head.SectionCount != scriptSections) flags |= kLoadNotCompatible;
  return flags;
}

// Besides testing for the file, this parses it into ini, which ReadScript then reads. Any status
// other than kMissing lets loading go on.
bool ScriptExists(TIniFile& ini, const std::string& script) {
  return ini.Load(script) != IniStatus::kMissing;
}

}  // namespace

TSetup::TSetup() = default;

TSetup::~TSetup() {
  // The lists go in the order of their fields.
  Regs.Clear();
  RegsBDE.Clear();
  RegsInstall.Clear();
  RegsUserScript.Clear();
  Runs.Clear();
  Groups.Clear();
  ShortCuts.Clear();
  Associates.Clear();
  Sections.Clear();
}

// Params and Macros are not touched here. ReadMainSection overwrites the Params fields it reads
// and rebuilds Macros from the start-up expander.
void TSetup::ClearSetup() {
  Regs.Clear();
  RegsBDE.Clear();
  RegsInstall.Clear();
  RegsUserScript.Clear();
  Runs.Clear();
  Groups.Clear();
  ShortCuts.Clear();
  Associates.Clear();
  Sections.Clear();
  Pages.fill(false);
}

bool TSetup::ReadMainSection(const TIniFile& ini, const std::string& section,
                             const TExpander& startup, const TRegistryReader* registry) {
  TParamInstall& p = Params;
  p.Title = ini.ReadString(section, "Title", "Application title not defined");
  p.AppName = ini.ReadString(section, "AppName", "Application name not defined");
  p.Company = ini.ReadString(section, "Company", "Company not defined");
  p.Version = ini.ReadString(section, "Version", "Version not defined");
  p.szDir = ini.ReadString(section, "szDir", "<ProgramFilesDir>\\<AppTitle>");
  p.szDirReg = ini.ReadString(section, "szDirReg", "");
  p.InformationTxt = ini.ReadString(section, "InformationTxt", "");
  p.SoftwareLicenseTxt = ini.ReadString(section, "SoftwareLicenseTxt", "");
  p.WelcomeImage = ini.ReadString(section, "WelcomeImage", "");
  p.GroundImage = ini.ReadString(section, "GroundImage", "");
  p.ScreenType = ini.ReadByte(section, "ScreenType", 1);
  p.GroundType = ini.ReadByte(section, "GroundType", 1);
  p.ViewType = ini.ReadByte(section, "ViewType", 1);
  p.Color1R = ini.ReadByte(section, "Color1R", 0);
  p.Color1G = ini.ReadByte(section, "Color1G", 0);
  p.Color1B = ini.ReadByte(section, "Color1B", 0);
  p.Color2R = ini.ReadByte(section, "Color2R", 0);
  p.Color2G = ini.ReadByte(section, "Color2G", 0);
  p.Color2B = ini.ReadByte(section, "Color2B", 0);
  p.ViewTitle = ini.ReadBool(section, "ViewTitle", true);
  p.LangInit = ini.ReadByte(section, "LangInit", 1);
  p.Restart = ini.ReadBool(section, "Restart", true);
  p.Temp = ini.ReadString(section, "Temp", "");
  p.TempDir = ini.ReadString(section, "TempDir", "");

  // Rebuilt from startup on each load, so values set by a previous LoadSetup do not carry over.
  Macros = startup;
  // These four are set before szDir is expanded. The default "<ProgramFilesDir>\\<AppTitle>" can
  // only resolve <AppTitle> because it is already set.
  Macros.Set(TMacro::AppName, p.AppName);
  Macros.Set(TMacro::Company, p.Company);
  Macros.Set(TMacro::Version, p.Version);
  Macros.Set(TMacro::AppTitle, p.Title);

  // A folder from the registry is taken as it is; only the script's own text is expanded.
  std::string fromRegistry = ResolveRegistryValue(registry, p.szDirReg);
  Macros.Set(TMacro::InstallDir, fromRegistry.empty() ? Macros.Expand(p.szDir) : fromRegistry);

  // Not read from the script: every load starts with backups on.
  p.BackUpFiles = true;
  return true;
}

bool TSetup::ReadDialogs(const TIniFile& ini, const std::string& section) {
  for (const TPageKey& k : kPageKeys) Pages[k.page] = ini.ReadBool(section, k.key, false);
  return true;
}

void TSetup::ReadScript(const TIniFile& ini, const TExpander& startup,
                        const TRegistryReader* registry) {
  // Emptying first keeps a second load from appending to the lists of the first.
  ClearSetup();
  ReadMainSection(ini, "Parvane", startup, registry);
  ReadDialogs(ini, "Dialogs");
  Sections.Load(ini, "Sections");
  Regs.Load(ini, "Register");
  RegsBDE.Load(ini, "BDE Register");
  RegsInstall.Load(ini, "UnInstall Register");
  RegsUserScript.Load(ini, "UserScript Register");
  Groups.Load(ini, "Program Manager");
  ShortCuts.Load(ini, "ShortCuts");
  Associates.Load(ini, "Associate");
  Runs.Load(ini, "Last Running");
}

bool TSetup::LoadSetup(const std::string& script, const std::string& package,
                       const TExpander& startup, const TRegistryReader* registry) {
  // Set before anything is read, so every early return below leaves this value unless a check
  // replaces it.
  Params.LoadFlags = kLoadMissingFile;
  TIniFile ini;
  if (!ScriptExists(ini, script)) return false;
  ReadScript(ini, startup, registry);

  // The script has already been read by now. A missing package still leaves Params, Macros and the
  // lists filled.
  if (!IsExistingFile(package)) return false;  // LoadFlags stays 128

  TPackageHead head;
  ReadPackageHead(package, head);
  Params.PackageHead = head;
  uint8_t flags = CheckPackageHead(head, Sections.Count());
  // On any broken rule the final page switches, section records and <BDEInstallDir> are left as
  // ReadScript made them.
  if (flags != 0) {
    Params.LoadFlags = flags;
    return false;
  }

  Pages[kPageDestination] = true;
  Pages[kPageBackUp] = true;
  Pages[kPageStartCopying] = true;
  // A script that shows the setup-type page never also gets the custom page.
  if (Pages[kPageSetupType]) Pages[kPageCustomSetup] = false;
  // Off by default and turned back on only if some package section has the database type.
  Pages[kPageBDEDestination] = false;

  // Completing the records reads the package's directory; a damaged package throws from
  // here, and LoadFlags then still says that nothing was checked.
  for (int32_t s = 0; s < Sections.Count(); ++s) {
    TSectionItem item;
    Sections.Get(s, item);
    // The entry is read by position s.
    const TPackageSection entry = ReadSectionEntry(package, static_cast<uint8_t>(s));
    item.FilesCount = entry.FilesCount;
    item.Type = entry.Type;
    item.InstMust = entry.InstMust;
    item.InstInit = entry.InstInit;
    item.Size = entry.Size;
    // Cleared for every section here.
    item.DiskSize = 0;
    if (item.Type == kSectionDatabase) {
      Pages[kPageBDEDestination] = true;
      // Expanded with Macros, which already holds <InstallDir>. With several database sections the
      // last one's folder is the one kept.
      Macros.Set(TMacro::BDEInstallDir, Macros.Expand(item.szDir));
    }
    Sections.Put(s, item);
  }
  // Reached only after every section record was completed. An exception from ReadSectionEntry
  // skips this line.
  Params.LoadFlags = 0;
  return true;
}
