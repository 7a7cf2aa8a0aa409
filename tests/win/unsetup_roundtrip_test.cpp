// Installations generated from every kind of script item, with the values setup has to cope
// with (roots in every spelling, keys without a root, empty names, macros, long and non-ASCII
// paths, items setup skips), installed by RunInstallation under wine64 and undone by the
// uninstaller's plan and actions. For every generated script the plan accepts the log setup
// wrote, and the machine (the installation's folder, the program groups, the user's and the
// machine's software keys, the user's top keys and every file type) is what it was before,
// except what the uninstaller reports as kept, with its reason.
//
// The scripts come from a fixed seed per case, so a failure names the script that shows it;
// the case prints its script and what was kept.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "setup/base/Error.h"
#include "setup/script/IniFile.h"
#include "setup/script/Macros.h"
#include "setup/script/RegistryRoot.h"
#include "setup/script/Setup.h"
#include "setup/script/Text1250.h"
#include "setup/system/Installation_win.h"
#include "setup/unsetup/Uninstall_win.h"
#include "setup/unsetup/UninstallPlan.h"
#include "tests/win/setup_install_support.h"
#include "tests/win/setup_system_testutil.h"
#include "tests/win/unsetup_snapshot.h"

namespace {

using namespace install_test;

// Every key, type, group and extension a case makes has its tag in its name: kTag, the
// case's number and a full stop.
const char kTag[] = "PvRound";
std::string TagOf(uint32_t seed) { return kTag + std::to_string(seed) + "."; }

// A small deterministic generator (the same script for a seed on every machine).
class TPick {
 public:
  explicit TPick(uint32_t seed) : state_(seed * 2654435761u + 12345u) {}
  size_t Below(size_t n) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return n == 0 ? 0 : state_ % n;
  }
  template <class T>
  const T& From(const std::vector<T>& v) { return v[Below(v.size())]; }
  bool Coin() { return Below(2) == 0; }

 private:
  uint32_t state_;
};

std::string Replace(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

// A generated installation: the script text of its item sections, and its file sections
// (made in code: the package must match them).
struct TGenerated {
  std::string Script;
  std::vector<PkSection> Packages;
  std::vector<TSectionItem> Sections;
  std::map<std::string, std::vector<std::string>> TypesOfExtension;  // upper-case ".EXT" -> the types the script names
};

// {T} is this case's tag (kTag and the seed); {L} a long name, as long as the paths of the
// installation's folder allow: its files' paths come close to the system's limit.
TGenerated Generate(uint32_t seed, const std::string& installDir) {
  TPick pick(seed);
  const std::string tag = TagOf(seed);
  const std::string longName(std::max<size_t>(8, 250 - installDir.size() - 48), 'l');
  auto fill = [&](const std::string& text) {
    return Replace(Replace(text, "{T}", tag), "{L}", longName);
  };
  TGenerated g;
  std::string& s = g.Script;

  // Registry entries of all four lists.
  const std::vector<std::string> keys = {
      "HKEY_CURRENT_USER\\Software\\{T}\\Plain",
      "hkey_current_user\\Software\\{T}\\lower\\case",
      "HKEY_FOO\\Software\\{T}\\Unknown root",
      "HKEY_Current_UserX\\Software\\{T}\\Root by its prefix",
      "HKEY_LOCAL_MACHINE\\Software\\{T}\\Machine",
      "HKEY_CLASSES_ROOT\\{T}.Class",
      "Software\\{T}\\Without a root",  // setup skips it
      "HKEY_CURRENT_USER\\{T}",         // right under a root: the uninstaller leaves it
      "HKEY_CURRENT_USER",              // a key of that name under HKEY_CURRENT_USER
      "HKEY_CURRENT_USER\\Software\\{T}\\<AppTitle>",
      "HKEY_CURRENT_USER\\Software\\{T}\\Žluťoučký kůň úpěl",
      "HKEY_LOCAL_MACHINE\\Software\\{T}\\Deep\\A\\B\\C\\D",
      "HKEY_CURRENT_USER\\Software\\{T}\\{L}\\{L}",
  };
  const std::vector<std::string> names = {"", "Name", "<AppTitle>", "Název hodnoty"};
  const std::vector<std::string> data = {"", "12abc", "True", "yes", "1,5", "7.3.2001", "12:30:00",
                                         "<InstallDir>\\App", "Čeština"};
  for (const char* section : {"Register", "BDE Register", "UnInstall Register", "UserScript Register"}) {
    const size_t n = 1 + pick.Below(std::string(section) == "Register" ? 6 : 3);
    s += std::string("[") + section + "]\r\nRegs=" + std::to_string(n) + "\r\n";
    for (size_t i = 1; i <= n; ++i) {
      const std::string r = "Reg" + std::to_string(i);
      s += r + "Key=" + fill(pick.From(keys)) + "\r\n";
      s += r + "ValueName=" + pick.From(names) + "\r\n";
      s += r + "ValueDataType=" + std::to_string(pick.Below(8)) + "\r\n";
      s += r + "ValueData=" + pick.From(data) + "\r\n";
    }
  }

  // Program group: names with macros, brackets and accents; items setup skips (a program
  // that does not exist).
  const std::vector<std::string> groups = {"<AppTitle>", "{T} Skupina", "{T} (64 bit)", "{T} Čtečka"};
  const std::vector<std::string> programs = {"<InstallDir>\\App\\a.txt", "notepad.exe",
                                             "<InstallDir>\\missing.exe", "<InstallDir>\\Ukázka.dat"};
  {
    const size_t n = pick.Below(3);
    s += "[Program Manager]\r\nGroupName=" + fill(pick.From(groups)) + "\r\nItems=" + std::to_string(n) + "\r\n";
    for (size_t i = 1; i <= n; ++i) {
      const std::string it = "Item" + std::to_string(i);
      s += it + "Name=" + pick.From(std::vector<std::string>{"Program", "Čtečka", "<AppTitle>"}) + "\r\n";
      s += it + "Path=" + pick.From(programs) + "\r\n";
    }
  }

  // Shortcuts in the installation's folder and in the system's program menu.
  const std::vector<std::string> linkFolders = {"<InstallDir>\\Links", "<InstallDir>\\Links\\Čeština",
                                                "<SHPrograms>\\{T} Odkazy", "<InstallDir>\\{L}"};
  {
    const size_t n = pick.Below(4);
    s += "[ShortCuts]\r\nItems=" + std::to_string(n) + "\r\n";
    for (size_t i = 1; i <= n; ++i) {
      const std::string it = "Item" + std::to_string(i);
      s += it + "Name=" + pick.From(std::vector<std::string>{"Odkaz " + std::to_string(i), "<AppTitle> " + std::to_string(i)}) + "\r\n";
      s += it + "Path=" + fill(pick.From(linkFolders)) + "\r\n";
      s += it + "FileName=" + pick.From(programs) + "\r\n";
      s += it + "Arguments=" + pick.From(std::vector<std::string>{"", "/x \"<InstallDir>\""}) + "\r\n";
    }
  }

  // Associations: extensions with and without full stops, a space, types derived, named,
  // or a path below another type; programs setup skips.
  {
    const std::string ext = "pv" + std::to_string(seed) + "x";
    const std::vector<std::string> exts = {ext + "a", ".." + ext + "b", "." + ext + "C", ext + " d"};
    const std::vector<std::string> types = {"", "{T}.Document", "{T}\\Sub"};
    const size_t n = pick.Below(4);
    s += "[Associate]\r\nItems=" + std::to_string(n) + "\r\n";
    for (size_t i = 1; i <= n; ++i) {
      const std::string it = "Item" + std::to_string(i);
      const std::string e = pick.From(exts), type = fill(pick.From(types));
      std::string dotted;
      for (char c : e)
        if (c != '.') dotted += c;
      g.TypesOfExtension["." + UpperCase1250(dotted)].push_back(type.empty() ? dotted + "_auto_file" : type);
      s += it + "Ext=" + e + "\r\n" + it + "Key=" + type + "\r\n";
      s += it + "Desc=Dokument " + std::to_string(i) + "\r\n";
      s += it + "Icon=" + pick.From(std::vector<std::string>{"", "<InstallDir>\\App\\a.txt,0"}) + "\r\n";
      s += it + "Prg=" + pick.From(programs) + "\r\n";
    }
  }

  // File sections of every type, one of them not selected.
  const std::vector<std::string> folders = {"<InstallDir>", "<InstallDir>\\App", "<InstallDir>\\Čeština ěščřžýáíé",
                                            "<InstallDir>\\{L}"};
  const std::vector<uint8_t> typesOfSections = {kSectionOrdinary, kSectionUninstall, kSectionDatabase,
                                                kSectionText, kSectionUserScript};
  const size_t unselected = pick.Below(typesOfSections.size() + 2);  // sometimes none
  for (size_t i = 0; i < typesOfSections.size(); ++i) {
    PkSection pk{typesOfSections[i], {}};
    pk.files.push_back(PkFile{i == 0 ? "a.txt" : "s" + std::to_string(i) + ".txt", "data <InstallDir> " + tag});
    if (pick.Coin()) pk.files.push_back(PkFile{"Ukázka.dat", std::string(1000 + i, 'u')});
    if (pick.Coin()) pk.files.push_back(PkFile{std::string(40, 'f') + std::to_string(i) + ".bin", "f"});
    TSectionItem item;
    item.szDir = i == 0 ? "<InstallDir>\\App" : fill(pick.From(folders));
    item.Name = "Sekce " + std::to_string(i);
    item.Type = pk.type;
    item.FilesCount = static_cast<int32_t>(pk.files.size());
    for (const PkFile& f : pk.files) item.Size += static_cast<int32_t>(f.data.size());
    item.Selected = i != unselected;
    g.Sections.push_back(item);
    g.Packages.push_back(pk);
  }
  return g;
}

bool Tagged(const std::string& name, uint32_t seed) {
  const std::string n = UpperCase1250(name);
  return n.find(UpperCase1250(TagOf(seed))) != std::string::npos ||
         n.rfind(UpperCase1250(".pv" + std::to_string(seed) + "x"), 0) == 0 ||
         n.find(UpperCase1250("Ukázka " + TagOf(seed))) != std::string::npos;
}

class RoundTrip : public testing::TestWithParam<uint32_t> {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    seed_ = GetParam();
    dir_ = FreshFolder("roundtrip" + std::to_string(seed_));
    prog_ = dir_ + "\\Program Files\\Firma Ukázka";
    package_ = FreshFolder("roundtrip-set" + std::to_string(seed_)) + "\\SETUP.PAK";  // outside the compared tree
    Clean();
    macros_.Set(TMacro::InstallDir, prog_);
    macros_.Set(TMacro::AppTitle, "Ukázka " + TagOf(seed_));
    macros_.Set(TMacro::SHPrograms, snapshot::ProgramsFolder());
    TSystemTime start;
    start.Year = 2001;
    start.Month = 3;
    start.Day = 7;
    macros_.SetStart(start);
  }
  void TearDown() override {
    Clean();
    CoUninitialize();
  }

  // Whatever an earlier run of a case left, by the tag every name of the cases holds.
  void Clean() {
    auto cleanTagged = [&](HKEY root, const std::string& path) {
      HKEY key;
      if (RegOpenKeyExA(root, path.empty() ? nullptr : path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
      std::vector<std::string> names;
      for (DWORD i = 0;; ++i) {
        char name[512];
        DWORD n = sizeof name;
        if (RegEnumKeyExA(key, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        if (Tagged(name, seed_)) names.push_back(name);
      }
      RegCloseKey(key);
      for (const std::string& n : names) systest::DeleteKeyTree(root, path.empty() ? n : path + "\\" + n);
    };
    cleanTagged(HKEY_CURRENT_USER, "Software");
    cleanTagged(HKEY_LOCAL_MACHINE, "Software");
    cleanTagged(HKEY_CURRENT_USER, "");
    cleanTagged(HKEY_CLASSES_ROOT, "");
    systest::DeleteKeyTree(HKEY_CURRENT_USER, "HKEY_CURRENT_USER");
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((snapshot::ProgramsFolder() + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      std::vector<std::string> found;
      do {
        if (Tagged(fd.cFileName, seed_)) found.push_back(fd.cFileName);
      } while (FindNextFileA(h, &fd));
      FindClose(h);
      for (const std::string& f : found) RemoveTree(snapshot::ProgramsFolder() + "\\" + f);
    }
  }

  std::map<std::string, std::string> Snapshot() {
    std::map<std::string, std::string> s;
    // Files as "F:" + path, keys as "R:" + the full key ("R:HKEY_CURRENT_USER\\Software\\X").
    snapshot::DumpTree(dir_, "F:", s);
    snapshot::DumpTree(snapshot::ProgramsFolder(), "F:", s);
    snapshot::DumpKey(HKEY_CURRENT_USER, "Software", 64, "R:HKEY_CURRENT_USER\\", s);
    // The machine's classes are the file types, compared by name below.
    snapshot::DumpKey(HKEY_LOCAL_MACHINE, "Software", 64, "R:HKEY_LOCAL_MACHINE\\", s, "Software\\Classes");
    snapshot::DumpKey(HKEY_CURRENT_USER, "", 0, "R:HKEY_CURRENT_USER\\", s);
    snapshot::DumpKey(HKEY_CLASSES_ROOT, "", 0, "R:HKEY_CLASSES_ROOT\\", s);
    // Every tagged file type and extension with its content.
    for (auto i = s.begin(); i != s.end(); ++i) {
      if (i->first.rfind("R:HKEY_CLASSES_ROOT\\", 0) != 0) continue;
      const std::string name = i->first.substr(20);
      if (name.find('\\') == std::string::npos && Tagged(name, seed_)) {
        std::map<std::string, std::string> inner;
        snapshot::DumpKey(HKEY_CLASSES_ROOT, name, 8, "R:HKEY_CLASSES_ROOT\\", inner);
        s.insert(inner.begin(), inner.end());
      }
    }
    snapshot::LeaveOutEmulatorsOwn(s, "R:HKEY_CURRENT_USER\\");
    snapshot::LeaveOutEmulatorsOwn(s, "R:HKEY_LOCAL_MACHINE\\");
    return s;
  }

  uint32_t seed_ = 0;
  std::string dir_, prog_, package_;
  TExpander macros_;  // the script model's values
};

TEST_P(RoundTrip, TheUninstallerUndoesWhatSetupRecorded) {
  const TGenerated g = Generate(GetParam(), prog_);
  TIniFile script;
  script.Parse(g.Script);
  TSetup setup;
  setup.Macros = macros_;
  setup.Params.Title = "Ukázka";
  setup.Params.BackUpFiles = true;
  // Each Load is false for a list without items.
  setup.Regs.Load(script, "Register");
  setup.RegsBDE.Load(script, "BDE Register");
  setup.RegsInstall.Load(script, "UnInstall Register");
  setup.RegsUserScript.Load(script, "UserScript Register");
  setup.Groups.Load(script, "Program Manager");
  setup.ShortCuts.Load(script, "ShortCuts");
  setup.Associates.Load(script, "Associate");
  for (const TSectionItem& s : g.Sections) setup.Sections.Add(s);
  PutFile(package_, BuildPackage(g.Packages));

  const auto before = Snapshot();
  std::string log;
  {
    TestWindow window;
    TInstallEnv callbacks;
    window.Connect(callbacks);
    const TChoices choices = DefaultChoices(setup);
    try {
      log = RunInstallation(setup, choices, ChoicesExpander(setup.Macros, choices), package_,
                            callbacks);
    } catch (const TSetupError& e) {
      // An installation that ended with an error is undone as well.
      std::printf("the installation ended: %s\n", e.what());
      log = prog_ + "\\DelList.lst";
    }
  }
  ASSERT_TRUE(FileExists(log)) << log;

  const std::string logText = FileText(log);
  TUninstallLogReader reader;
  ASSERT_EQ(reader.Load(log), TLogFileStatus::kOk);
  std::vector<std::unique_ptr<TUninstallLogReader>> others;
  const TPlanContext context = SystemPlanContext(log, others);
  TUninstallPlan plan;
  try {
    plan = MakeUninstallPlan(reader, context);
  } catch (const TSetupError& damage) {
    FAIL() << damage.what() << "\n--- script\n" << g.Script << "--- log\n" << logText;
  }
  TUndoEnv env;
  env.LogWritten = LastWriteTicks(log);
  std::vector<TKeptItem> kept = plan.Skipped;
  TDeferredSteps deferred;
  RunUninstallPlan(plan, env, kept, deferred);
  EXPECT_TRUE(deferred.Steps.empty());

  // What a kept entry excuses: the entry itself, what lies below it and the parents made
  // for it, in the snapshot's names. A folder or key kept because it is not empty excuses
  // only itself: what it holds must be excused on its own.
  std::vector<std::string> excused, excusedAlone;
  for (const TKeptItem& k : kept) {
    if (k.Reason == TKeptReason::NotEmpty) {
      const bool key = k.Kind == TUndoKind::RegistryKey || k.Kind == TUndoKind::UninstallEntry;
      excusedAlone.push_back(UpperCase1250((key ? "R:" : "F:") + k.Path));
      continue;
    }
    switch (k.Kind) {
      case TUndoKind::RegistryKey:
      case TUndoKind::UninstallEntry:
        excused.push_back("R:" + (CanonicalRegKey(k.Path).empty() ? k.Path : CanonicalRegKey(k.Path)));
        break;
      case TUndoKind::Association: {
        excused.push_back("R:HKEY_CLASSES_ROOT\\" + k.Path);
        auto types = g.TypesOfExtension.find(UpperCase1250(k.Path));
        if (types != g.TypesOfExtension.end())
          for (const std::string& t : types->second) excused.push_back("R:HKEY_CLASSES_ROOT\\" + t);
        break;
      }
      case TUndoKind::Group:
        excused.push_back("F:" + snapshot::ProgramsFolder() + "\\" + k.Path);
        break;
      default:
        excused.push_back("F:" + k.Path);
        break;
    }
  }
  auto isExcused = [&](const std::string& name) {
    const std::string entry = name.substr(0, name.find('|'));
    for (const std::string& e : excusedAlone)
      if (UpperCase1250(entry) == e) return true;
    for (const std::string& e : excused)
      if (PathWithin(entry, e) || PathWithin(e, entry)) return true;
    return false;
  };

  std::string report;
  for (const TKeptItem& k : kept) report += "  kept (" + KeptReasonText(reader, k.Reason) + "): " + k.Path + "\n";
  const auto after = Snapshot();
  std::string wrong;
  for (const auto& b : before) {
    auto a = after.find(b.first);
    if ((a == after.end() || a->second != b.second) && !isExcused(b.first)) wrong += "  changed: " + b.first + "\n";
  }
  for (const auto& a : after)
    if (before.count(a.first) == 0 && !isExcused(a.first)) wrong += "  left behind: " + a.first + "\n";
  EXPECT_EQ(wrong, "") << "--- script\n" << g.Script << "--- log\n" << logText << "--- kept\n" << report;
  std::printf("case %u: %zu steps, %zu kept\n%s", GetParam(), plan.Steps.size(), kept.size(), report.c_str());
}

INSTANTIATE_TEST_SUITE_P(GeneratedScripts, RoundTrip, testing::Range(1u, 25u));

}  // namespace
