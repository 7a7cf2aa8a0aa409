// `parvane build`: see Installer.h. The steps, each failing with a message that names the
// file concerned: check the inputs, make the package, the script copy, the language library
// and the runtime copy in a temporary folder, run setup's start-up checks on the script and
// the package, add the files the script names beside setup, pack them all into a stored ZIP
// archive, wrap it with the extractor, and move everything into the output folder.
#include "tools/parvane/Installer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

#include "extractor/core/SfxHeader.h"
#include "setup/script/IniFile.h"
#include "setup/script/LoadReport.h"
#include "setup/script/Setup.h"
#include "tools/parvane/FileIo.h"
#include "tools/parvane/LangLibrary.h"
#include "tools/parvane/LangTable.h"
#include "tools/parvane/Manifest.h"
#include "tools/parvane/PakWriter.h"
#include "tools/parvane/ScriptText.h"
#include "tools/parvane/SfxBuild.h"
#include "tools/parvane/Sign.h"
#include "tools/parvane/ZipStore.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace parvane {
namespace fs = std::filesystem;
namespace {

ToolStatus Error(const std::string& text) { return ToolStatus::Error(text); }

std::string Join(const std::string& folder, const std::string& name) {
  return PathText(FsPath(folder) / FsPath(name));
}

bool IsFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(FsPath(path), ec);
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(FsPath(path), ec);
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The installer's name: a plain file name ending in ".exe" that is none of the set's files.
ToolStatus CheckExeName(const std::string& name) {
  const bool plain = !name.empty() && name.find_first_of("/\\:*?\"<>|") == std::string::npos &&
                     name != "." && name != "..";
  if (!plain || name.size() < 5 || !SameNameIgnoringCase(name.substr(name.size() - 4), ".exe"))
    return Error("--exe " + name + ": the installer's name must be a plain file name ending in .exe");
  for (const char* set_file : kSetFiles)
    if (SameNameIgnoringCase(name, set_file))
      return Error("--exe " + name + ": that name belongs to a file of the installation set");
  return ToolStatus::Ok();
}

// The language icons: for language N the file "N.ico" of the language folder, else the file
// named by the language's icon name (its text 0 2) and ".ico", compared without regard to
// case; a language without either has no icon.
ToolStatus LanguageIcons(const std::string& folder, const std::string& texts,
                         std::vector<LangIconArgument>* icons) {
  LangTable table;
  ToolStatus st = LoadLangTable(texts, table);
  if (!st.ok) return st;
  std::vector<std::string> files;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(FsPath(folder), ec))
    files.push_back(PathText(e.path().filename()));
  std::sort(files.begin(), files.end());
  for (int language = 1; language <= table.languageCount; ++language) {
    const std::string by_number = std::to_string(language) + ".ico";
    const std::string by_name = Cp1250ToUtf8(table.IconName(language)) + ".ico";
    std::string found;
    for (const std::string& wanted : {by_number, by_name})
      for (const std::string& file : files)
        if (found.empty() && wanted != ".ico" && SameNameIgnoringCase(file, wanted)) found = file;
    if (!found.empty()) icons->push_back({language, Join(folder, found)});
  }
  return ToolStatus::Ok();
}

ToolStatus Status(const SfxStatus& s) { return s.ok() ? ToolStatus::Ok() : Error(s.error); }

// setup's own start-up checks of the script and the package, as setup runs them. On success
// *beside holds the files the script names beside setup (its texts and pictures).
ToolStatus CheckScriptAndPackage(const std::string& script, const std::string& package,
                                 const std::string& script_source, std::vector<std::string>* beside) {
  TSetup setup;
  try {
    setup.LoadSetup(SystemAnsiPath(script), SystemAnsiPath(package));
  } catch (const std::exception& e) {
    return Error(script_source + ": " + Cp1250ToUtf8(e.what()));
  }
  if (setup.Params.LoadFlags != 0) {
    std::string text = Cp1250ToUtf8(LoadFlagsMessage(setup.Params.LoadFlags, "setup.iss", "SETUP.PAK"));
    std::replace(text.begin(), text.end(), '\r', '\n');
    return Error(script_source + " and the package made from setup.manifest do not belong together:\n" + text);
  }
  const struct {
    const std::string& name;
    const char* key;
  } files[] = {
      {setup.Params.InformationTxt, "InformationTxt"},
      {setup.Params.SoftwareLicenseTxt, "SoftwareLicenseTxt"},
      {setup.Params.WelcomeImage, "WelcomeImage"},
      {setup.Params.GroundImage, "GroundImage"},
  };
  for (const auto& f : files) {
    if (f.name.empty()) continue;
    if (!IsPlainBesideName(f.name))
      return Error(script_source + ": " + f.key + "=" + Cp1250ToUtf8(f.name) +
                   ": the files beside setup are given by plain ASCII names");
    for (const char* set_file : kSetFiles)
      if (SameNameIgnoringCase(f.name, set_file))
        return Error(script_source + ": " + f.key + "=" + f.name + ": that name belongs to a file of the set");
    if (std::find(beside->begin(), beside->end(), f.name) == beside->end()) beside->push_back(f.name);
  }
  return ToolStatus::Ok();
}

// A temporary folder inside the output folder: the staged files are moved out of it with a
// rename on the same volume. Removed with everything in it when it goes out of scope.
class Staging {
 public:
  ToolStatus Make(const std::string& out_dir) {
    std::random_device random;
    char name[40];
    std::snprintf(name, sizeof name, ".parvane-build-%08x.tmp", static_cast<unsigned>(random()));
    path_ = Join(out_dir, name);
    std::error_code ec;
    if (!fs::create_directory(FsPath(path_), ec) || ec) {
      path_.clear();
      return Error(Join(out_dir, name) + ": cannot create a temporary folder (" + ec.message() + ")");
    }
    return ToolStatus::Ok();
  }
  ~Staging() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(FsPath(path_), ec);
  }
  std::string File(const std::string& name) const { return Join(path_, name); }

 private:
  std::string path_;
};

ToolStatus CopyFile(const std::string& from, const std::string& to, std::vector<uint8_t>* data) {
  ToolStatus st = Status(ReadWholeFile(from, data));
  return st.ok ? Status(WriteFileAtomic(to, *data)) : st;
}

// The script as setup gets it: in Windows-1250, and with RegisterUninstaller=1 the
// uninstaller packed into the first uninstaller section (type 4) of the manifest, unless the
// author packs a file of its name there already. *entry is then what the registration needs
// but the package's size; *register_it says whether to add it.
ToolStatus PrepareScript(const std::string& script_path, const std::string& unsetup_exe, Manifest* manifest,
                         std::string* text, UninstallEntry* entry, bool* register_it) {
  std::vector<uint8_t> bytes;
  ToolStatus st = Status(ReadWholeFile(script_path, &bytes));
  if (!st.ok) return st;
  ScriptText decoded;
  st = DecodeScript(std::string(bytes.begin(), bytes.end()), script_path, &decoded);
  if (!st.ok) return st;
  *text = decoded.cp1250;
  TIniFile ini;
  ini.Parse(*text);
  *register_it = ini.ReadBool("Parvane", kRegisterUninstallerKey, false);
  if (!*register_it) return ToolStatus::Ok();
  size_t section = 0;
  while (section < manifest->sections.size() && manifest->sections[section].type != kSectionUninstall) ++section;
  if (section == manifest->sections.size())
    return Error(script_path + ": " + kRegisterUninstallerKey +
                 "=1 needs an uninstaller section (type=4) in setup.manifest to install unsetup.exe with");
  std::vector<ManifestFile>& files = manifest->sections[section].files;
  if (std::none_of(files.begin(), files.end(),
                   [](const ManifestFile& f) { return SameNameIgnoringCase(f.stored_name, kUninstallerName); })) {
    if (!IsFile(unsetup_exe)) return Error(unsetup_exe + ": the uninstaller (give it with --unsetup) is missing");
    files.push_back({unsetup_exe, kUninstallerName, 0});
  }
  const std::string title = ini.ReadString("Parvane", "Title", "Application title not defined");
  entry->key = ini.ReadString("Parvane", kUninstallKeyKey, UninstallKeyFromTitle(title));
  entry->folder = ini.ReadString("Sections", "Item" + std::to_string(section + 1) + "szDir", "");
  return ToolStatus::Ok();
}

// Signs data (what: the program's name in messages) through the staging folder: written under
// a name of its own, signed into another, and read back.
ToolStatus SignStaged(const InstallerOptions& o, const Staging& staging, const std::string& what,
                      std::vector<uint8_t>* data) {
  const std::string in = staging.File(".unsigned-" + what), out = staging.File(".signed-" + what);
  ToolStatus st = Status(WriteFileAtomic(in, *data));
  if (!st.ok) return st;
  st = SignProgram(o.sign_command, in, out, what);
  return st.ok ? Status(ReadWholeFile(out, data)) : st;
}

// The package's uninstaller sections (type 4) hold the uninstaller: each Windows program in
// them is signed, and the package takes the signed copy.
ToolStatus SignUninstallers(const InstallerOptions& o, const Staging& staging, Manifest* manifest) {
  constexpr uint8_t kUninstallSection = 4;
  int n = 0;
  for (ManifestSection& section : manifest->sections) {
    if (section.type != kUninstallSection) continue;
    for (ManifestFile& file : section.files) {
      const std::string& name = file.stored_name;
      if (name.size() < 5 || !SameNameIgnoringCase(name.substr(name.size() - 4), ".exe")) continue;
      std::vector<uint8_t> data;
      ToolStatus st = Status(ReadWholeFile(file.source, &data));
      if (!st.ok) return st;
      const std::string what = "uninstaller-" + std::to_string(++n) + ".exe";
      st = SignStaged(o, staging, what, &data);
      if (!st.ok) return ToolStatus::Error(st.message + " (" + file.source + ")");
      file.source = staging.File(".signed-" + what);
    }
  }
  return ToolStatus::Ok();
}

// What a build reads, all of it before anything is written.
struct BuildInputs {
  std::string script;         // PROJECT/setup.iss
  std::string language;       // the language folder
  std::string texts;          // its table
  Manifest manifest;
  std::vector<uint8_t> stub;     // the extractor
  std::vector<uint8_t> runtime;  // setup.exe
};

ToolStatus ReadInputs(const InstallerOptions& o, BuildInputs* in) {
  if (!IsFolder(o.project)) return Error(o.project + ": the project folder does not exist");
  in->script = Join(o.project, "setup.iss");
  const std::string manifest_path = Join(o.project, "setup.manifest");
  in->language = o.language_dir.empty() ? Join(o.project, "language") : o.language_dir;
  in->texts = Join(in->language, "texts.txt");
  const struct {
    const std::string& path;
    const char* what;
  } inputs[] = {
      {in->script, "the installation script"},
      {manifest_path, "the package manifest"},
      {in->texts, "the language table"},
      {o.setup_exe, "the installer runtime (give it with --setup)"},
      {o.stub, "the extractor (give it with --stub)"},
  };
  for (const auto& input : inputs)
    if (!IsFile(input.path)) return Error(input.path + ": " + input.what + " is missing");
  ToolStatus st = CheckExeName(o.exe_name);
  if (!st.ok) return st;
  if (!o.sign_command.empty()) {
    st = CheckSignCommand(o.sign_command);
    if (!st.ok) return st;
  }
  st = LoadManifest(manifest_path, in->manifest);
  if (!st.ok) return st;
  st = Status(ReadWholeFile(o.stub, &in->stub));
  if (!st.ok) return st;
  uint32_t image_end = 0;
  if (!ImageEnd(in->stub, &image_end).ok() || image_end != in->stub.size())
    return Error(o.stub + ": not an extractor program (a Windows program that ends at its image end)");
  st = Status(ReadWholeFile(o.setup_exe, &in->runtime));
  if (!st.ok) return st;
  if (!ImageEnd(in->runtime, &image_end).ok()) return Error(o.setup_exe + ": not a Windows program");
  return ToolStatus::Ok();
}

// The installation set, written into the staging folder and kept in members (in the order of
// kSetFiles, then the files the script names beside setup).
ToolStatus StageSet(const InstallerOptions& o, BuildInputs& in, const Staging& staging,
                    std::vector<ZipMember>* members) {
  members->assign(std::size(kSetFiles), ZipMember());
  for (size_t i = 0; i < members->size(); ++i) (*members)[i].name = kSetFiles[i];
  ZipMember& setup_exe = (*members)[0];
  ZipMember& setup_iss = (*members)[1];
  ZipMember& setup_pak = (*members)[2];
  ZipMember& language_dll = (*members)[3];

  // The script first: it may add the uninstaller to the package, which is then signed too.
  std::string script_text;
  UninstallEntry uninstall;
  bool register_uninstaller = false;
  ToolStatus st = PrepareScript(in.script, o.unsetup_exe, &in.manifest, &script_text, &uninstall,
                                &register_uninstaller);
  if (!st.ok) return st;
  setup_exe.data = std::move(in.runtime);
  if (!o.sign_command.empty()) {
    st = SignStaged(o, staging, setup_exe.name, &setup_exe.data);
    if (!st.ok) return st;
    st = SignUninstallers(o, staging, &in.manifest);
    if (!st.ok) return st;
  }
  st = Status(WriteFileAtomic(staging.File(setup_exe.name), setup_exe.data));
  if (!st.ok) return st;
  PakStats stats;
  st = WritePackage(in.manifest, staging.File(setup_pak.name), &stats);
  if (!st.ok) return st;
  if (register_uninstaller) {
    uninstall.size_bytes = stats.input_bytes;
    script_text = AddUninstallRegistration(script_text, uninstall);
  }
  setup_iss.data.assign(script_text.begin(), script_text.end());
  st = Status(WriteFileAtomic(staging.File(setup_iss.name), setup_iss.data));
  if (!st.ok) return st;
  st = Status(ReadWholeFile(staging.File(setup_pak.name), &setup_pak.data));
  if (!st.ok) return st;
  // The package is compressed already: stored, it is unpacked at the speed of a copy.
  setup_pak.stored = true;
  std::vector<LangIconArgument> icons;
  st = LanguageIcons(in.language, in.texts, &icons);
  if (!st.ok) return st;
  st = MakeLangLibraryFile(in.texts, icons, o.machine, staging.File(language_dll.name));
  if (!st.ok) return st;
  st = Status(ReadWholeFile(staging.File(language_dll.name), &language_dll.data));
  if (!st.ok) return st;
  std::vector<std::string> beside;
  st = CheckScriptAndPackage(staging.File(setup_iss.name), staging.File(setup_pak.name), in.script,
                             &beside);
  if (!st.ok) return st;
  // The texts and pictures the script names beside setup come from the project folder.
  for (const std::string& name : beside) {
    const std::string source = Join(o.project, name);
    if (!IsFile(source)) return Error(source + ": the script names it beside setup, but it is missing");
    if (SameNameIgnoringCase(name, o.exe_name))
      return Error("--exe " + o.exe_name + ": the script names a file of that name beside setup");
    ZipMember member;
    member.name = name;
    st = CopyFile(source, staging.File(name), &member.data);
    if (!st.ok) return st;
    members->push_back(std::move(member));
  }
  return ToolStatus::Ok();
}

// The single-file installer: the extractor with the set as its archive, written into the
// staging folder as o.exe_name.
ToolStatus StageInstaller(const InstallerOptions& o, const std::vector<uint8_t>& stub,
                          const Staging& staging, const std::vector<ZipMember>& members) {
  std::vector<uint8_t> zip, installer;
  ToolStatus st = WriteZip(members, true, &zip);
  if (!st.ok) return st;
  SfxSettings settings;
  if (!o.title.empty()) settings.title = o.title;
  settings.flags = sfx::kBaseTemp | sfx::kFlagTempFolder | sfx::kFlagDeleteTemp;
  if (!o.dialog) settings.flags |= sfx::kFlagSilent;
  settings.description = o.description;
  settings.about = o.about;
  settings.start_caption = o.start_caption;
  settings.wait_process = o.wait_process;
  settings.command = kSetFiles[0];
  st = Status(BuildSfx(stub, zip, settings, &installer));
  if (!st.ok) return st;
  if (!o.sign_command.empty()) {
    st = SignStaged(o, staging, o.exe_name, &installer);
    if (!st.ok) return st;
  }
  return Status(WriteFileAtomic(staging.File(o.exe_name), installer));
}

// Every staged file moves into the output folder, once nothing can be in their way.
ToolStatus MoveIntoPlace(const InstallerOptions& o, const Staging& staging,
                         const std::vector<ZipMember>& members) {
  std::vector<std::string> names;
  for (const ZipMember& m : members) names.push_back(m.name);
  names.push_back(o.exe_name);
  for (const std::string& name : names) {
    const std::string target = Join(o.out_dir, name);
    if (IsFolder(target)) return Error(target + ": a folder of that name is in the way");
  }
  for (const std::string& name : names) {
    const std::string target = Join(o.out_dir, name);
    if (!MoveOver(staging.File(name), target)) return Error("cannot move " + name + " into " + o.out_dir);
  }
  return ToolStatus::Ok();
}

}  // namespace

std::string ToolFolder() {
#ifdef _WIN32
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return "";
  return PathText(fs::path(path).parent_path());
#else
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? "" : self.parent_path().string();
#endif
}

ToolStatus BuildInstaller(const InstallerOptions& o) {
  BuildInputs in;
  ToolStatus st = ReadInputs(o, &in);
  if (!st.ok) return st;
  std::error_code ec;
  if (fs::exists(FsPath(o.out_dir), ec) && !IsFolder(o.out_dir))
    return Error(o.out_dir + ": the output folder is a file");
  fs::create_directories(FsPath(o.out_dir), ec);
  if (!IsFolder(o.out_dir)) return Error(o.out_dir + ": cannot create the output folder (" + ec.message() + ")");
  Staging staging;
  st = staging.Make(o.out_dir);
  if (!st.ok) return st;
  std::vector<ZipMember> members;
  st = StageSet(o, in, staging, &members);
  if (!st.ok) return st;
  st = StageInstaller(o, in.stub, staging, members);
  if (!st.ok) return st;
  return MoveIntoPlace(o, staging, members);
}

}  // namespace parvane
