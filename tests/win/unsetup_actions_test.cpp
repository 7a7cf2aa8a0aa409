// The uninstaller's actions under wine64, on installations made by RunInstallation: the file
// tree (the installation's folder, the program groups) and the registry (the user's whole
// software key, every file type's name) are compared with snapshots taken before the
// installation. Covered:
// a whole installation; one that ended with an error midway; a file the user changed (kept
// and reported); two installations into one folder undone in reverse order; a log edited to
// name a system file (skipped and reported); a damaged log (refused, nothing changed); an
// extension taken over by another program; a key that holds a foreign sub-key.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "setup/base/Error.h"
#include "setup/script/Macros.h"
#include "setup/script/Setup.h"
#include "setup/system/Installation_win.h"
#include "setup/unsetup/Uninstall_win.h"
#include "setup/unsetup/UninstallPlan.h"
#include "tests/win/setup_install_support.h"
#include "tests/win/setup_system_testutil.h"
#include "tests/win/unsetup_snapshot.h"

namespace {

using namespace install_test;

const char kRegRoot[] = "Software\\ParvaneUnsetupTest";
const char kRegParent[] = "Software\\ParvaneUnsetupTest\\Vendor";
const char kSystemType[] = "ParvaneUnsetupTest.SystemType";  // a document type "of the system's"

// A key's whole content and a folder's, named by their paths.
void DumpKey(HKEY root, const std::string& path, std::map<std::string, std::string>& out) {
  snapshot::DumpKey(root, path, 1000, "", out);
}
void DumpTree(const std::string& dir, std::map<std::string, std::string>& out) {
  snapshot::DumpTree(dir, "", out);
}

TRegItem Reg(const std::string& sub, const std::string& name, const std::string& data) {
  return UserStringItem(kRegParent + sub, name, data);
}

using Kept = std::vector<std::pair<TKeptReason, std::string>>;

class Uninstall : public testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    dir_ = FreshFolder("unsetup");
    prog_ = dir_ + "\\Prog";
    package_ = FreshFolder("unsetup-set") + "\\SETUP.PAK";  // outside the compared tree
    Clean();
    // The test's root key exists before; the vendor key and all below are the installation's.
    HKEY key;
    RegCreateKeyExA(HKEY_CURRENT_USER, kRegRoot, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegCloseKey(key);
    macros_.Set(TMacro::InstallDir, prog_);
    macros_.Set(TMacro::AppTitle, "Ukázka odinstalace");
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
  void Clean() {
    systest::DeleteKeyTree(HKEY_CURRENT_USER, kRegRoot);
    systest::DeleteKeyTree(HKEY_CLASSES_ROOT, ".pust");
    systest::DeleteKeyTree(HKEY_CLASSES_ROOT, "pust_auto_file");
    systest::DeleteKeyTree(HKEY_CLASSES_ROOT, kSystemType);
    RemoveTree(snapshot::ProgramsFolder() + "\\Ukázka odinstalace");
  }

  void AddSection(const std::string& szDir, uint8_t type, const PkSection& pk) {
    TSectionItem s;
    s.Name = szDir;
    s.szDir = szDir;
    s.Type = type;
    s.FilesCount = static_cast<int32_t>(pk.files.size());
    for (const PkFile& f : pk.files) s.Size += static_cast<int32_t>(f.data.size());
    s.Selected = true;
    setup_->Sections.Add(s);
  }

  // Files of every kind, registry entries in all four lists, a group, a shortcut and an
  // association; data says which content the files get (a second installation differs).
  void FullSet(const std::string& data, bool damaged = false) {
    PkFile conf{"conf.ini", damaged ? std::string(40000, 'c') : "dir=<InstallDir> " + data};
    conf.damaged = damaged;
    pk_ = {
        {kSectionOrdinary, {{"a.txt", "A" + data}, {"b.txt", "B" + data}}},
        {kSectionDatabase, {{"engine.dll", "E" + data}}},
        {kSectionUninstall, {{"Uninst.exe", "U" + data}}},
        {kSectionText, {conf}},
        {kSectionUserScript, {{"user.js", "J" + data}}},
    };
    PutFile(package_, BuildPackage(pk_));
    setup_.reset(new TSetup);
    setup_->Macros = macros_;
    setup_->Params.Title = "Ukázka";
    setup_->Params.BackUpFiles = true;
    AddSection("<InstallDir>\\App", kSectionOrdinary, pk_[0]);
    AddSection("<InstallDir>\\Bde", kSectionDatabase, pk_[1]);
    AddSection("<InstallDir>", kSectionUninstall, pk_[2]);
    AddSection("<InstallDir>\\App", kSectionText, pk_[3]);
    AddSection("<InstallDir>\\App\\Scripts", kSectionUserScript, pk_[4]);

    setup_->Regs.Add(Reg("\\Main", "Dir", "<InstallDir>"));
    setup_->Regs.Add(Reg("\\Main\\Sub", "", "x"));
    setup_->RegsBDE.Add(Reg("\\Bde", "Path", "<InstallDir>\\Bde"));
    setup_->RegsInstall.Add(Reg("\\Uninstall", "UninstallString", "<InstallDir>\\Uninst.exe"));
    setup_->RegsUserScript.Add(Reg("\\Scripts", "", "<InstallDir>\\App\\Scripts"));

    setup_->Groups.SetGroupName("<AppTitle>");
    TGroupItem g;
    g.Name = "Ukázka";
    g.Path = "<InstallDir>\\App\\a.txt";
    setup_->Groups.Add(g);

    TShortCutItem link;
    link.Name = "Ukázka";
    link.Path = "<InstallDir>\\Links\\Sub";
    link.FileName = "<InstallDir>\\App\\a.txt";
    setup_->ShortCuts.Add(link);

    TAssociateItem assoc;
    assoc.Ext = "pust";
    assoc.Desc = "Parvane test";
    assoc.Prg = "<InstallDir>\\App\\a.txt";
    setup_->Associates.Add(assoc);
  }

  std::string Install() {
    TInstallEnv callbacks;
    window_.Connect(callbacks);
    const TChoices choices = DefaultChoices(*setup_);
    return RunInstallation(*setup_, choices, ChoicesExpander(setup_->Macros, choices), package_,
                           callbacks);
  }

  // The installation's folder, the user's program groups, the user's whole software key
  // and the names of every file type.
  std::map<std::string, std::string> Snapshot() {
    std::map<std::string, std::string> s;
    DumpTree(dir_, s);
    DumpTree(snapshot::ProgramsFolder(), s);
    DumpKey(HKEY_CURRENT_USER, "Software", s);
    snapshot::LeaveOutEmulatorsOwn(s, "");
    DumpKey(HKEY_CLASSES_ROOT, ".pust", s);
    DumpKey(HKEY_CLASSES_ROOT, "pust_auto_file", s);
    HKEY classes = HKEY_CLASSES_ROOT;
    for (DWORD i = 0;; ++i) {
      char name[256];
      DWORD n = sizeof name;
      if (RegEnumKeyExA(classes, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      s[std::string("HKCR\\") + name] = "key";
    }
    return s;
  }

  // Plans and runs the uninstall of log as the program does; kept gets what stayed.
  bool Undo(const std::string& log, Kept& kept) {
    TUninstallLogReader reader;
    EXPECT_EQ(reader.Load(log), TLogFileStatus::kOk);
    std::vector<std::unique_ptr<TUninstallLogReader>> others;
    const TPlanContext context = SystemPlanContext(log, others);
    TUninstallPlan plan;
    try {
      plan = MakeUninstallPlan(reader, context);
    } catch (const TSetupError& damage) {
      damage_ = damage.what();
      return false;
    }
    TUndoEnv env;
    env.LogWritten = LastWriteTicks(log);
    std::vector<TKeptItem> items = plan.Skipped;
    TDeferredSteps deferred;
    EXPECT_TRUE(RunUninstallPlan(plan, env, items, deferred));
    EXPECT_TRUE(deferred.Steps.empty());
    kept.clear();
    for (const TKeptItem& k : items) kept.emplace_back(k.Reason, k.Path);
    return true;
  }

  void ExpectSame(const std::map<std::string, std::string>& before,
                  const std::map<std::string, std::string>& after) {
    for (const auto& b : before) {
      auto a = after.find(b.first);
      if (a == after.end()) {
        ADD_FAILURE() << "missing after: " << b.first;
      } else {
        EXPECT_EQ(a->second, b.second) << b.first;
      }
    }
    for (const auto& a : after)
      if (before.count(a.first) == 0) ADD_FAILURE() << "left behind: " << a.first;
  }

  std::string dir_, prog_, package_, damage_;
  std::vector<PkSection> pk_;
  TExpander macros_;  // the script model's values
  std::unique_ptr<TSetup> setup_{new TSetup};
  TestWindow window_;
};

TEST_F(Uninstall, AWholeInstallationLeavesNothingBehind) {
  FullSet("1");
  const auto before = Snapshot();
  const std::string log = Install();
  EXPECT_TRUE(FileExists(prog_ + "\\Links\\Sub\\Ukázka.lnk"));
  EXPECT_TRUE(FolderExists(snapshot::ProgramsFolder() + "\\Ukázka odinstalace"));  // the group
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, ".pust", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  Kept kept;
  ASSERT_TRUE(Undo(log, kept)) << damage_;
  EXPECT_EQ(kept, Kept{});
  ExpectSame(before, Snapshot());
}

TEST_F(Uninstall, AnInstallationThatEndedMidwayIsUndone) {
  FullSet("1", true);
  const auto before = Snapshot();
  std::string log;
  try {
    log = Install();
  } catch (const TSetupError&) {
    log = prog_ + "\\DelList.lst";
  }
  ASSERT_TRUE(FileExists(log));
  ASSERT_TRUE(FileExists(prog_ + "\\App\\a.txt"));
  Kept kept;
  ASSERT_TRUE(Undo(log, kept)) << damage_;
  EXPECT_EQ(kept, Kept{});
  ExpectSame(before, Snapshot());
}

TEST_F(Uninstall, AFileTheUserChangedIsKeptAndReported) {
  FullSet("1");
  const std::string log = Install();
  const std::string changed = prog_ + "\\App\\b.txt";
  PutFile(changed, "my notes");
  HANDLE h = CreateFileA(changed.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME t;
  GetSystemTimeAsFileTime(&t);
  ULARGE_INTEGER u{};
  u.LowPart = t.dwLowDateTime;
  u.HighPart = t.dwHighDateTime;
  u.QuadPart += 20ull * 10000000ull;  // the change comes after the installation's last write
  FILETIME later = {u.LowPart, u.HighPart};
  SetFileTime(h, nullptr, nullptr, &later);
  CloseHandle(h);
  Kept kept;
  ASSERT_TRUE(Undo(log, kept)) << damage_;
  const Kept expected = {{TKeptReason::Changed, changed},
                         {TKeptReason::NotEmpty, prog_ + "\\App"},
                         {TKeptReason::NotEmpty, prog_}};
  EXPECT_EQ(kept, expected);
  EXPECT_EQ(FileText(changed), "my notes");
  EXPECT_FALSE(FileExists(prog_ + "\\App\\a.txt"));
  EXPECT_FALSE(FileExists(log));
}

TEST_F(Uninstall, TwoInstallationsIntoOneFolderAreUndoneInReverseOrder) {
  const auto before = Snapshot();
  FullSet("1");
  const std::string first = Install();
  const auto afterFirst = Snapshot();
  FullSet("2");
  const std::string second = Install();
  EXPECT_EQ(second, prog_ + "\\DelList1.lst");
  EXPECT_EQ(FileText(prog_ + "\\App\\a.txt"), "A2");

  Kept kept;
  ASSERT_TRUE(Undo(second, kept)) << damage_;
  // What the first installation still names stays for it.
  const Kept shared = {{TKeptReason::Shared, ".pust"},
                       {TKeptReason::Shared, prog_ + "\\Links\\Sub\\Ukázka.lnk"},
                       {TKeptReason::Shared, "Ukázka odinstalace"}};
  EXPECT_EQ(kept, shared);
  ExpectSame(afterFirst, Snapshot());

  ASSERT_TRUE(Undo(first, kept)) << damage_;
  EXPECT_EQ(kept, Kept{});
  ExpectSame(before, Snapshot());
}

TEST_F(Uninstall, ALogNamingASystemFileHasItSkipped) {
  FullSet("1");
  const auto before = Snapshot();
  const std::string log = Install();
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  const std::string winIni = std::string(windows) + "\\win.ini";
  if (!FileExists(winIni)) PutFile(winIni, "[windows]\r\n");
  const std::string winIniText = FileText(winIni);
  {
    TUninstallLog edit(log);
    edit.WriteString("UnSections", "UnFile6Path", winIni);
    edit.WriteString("UnSections", "UnFile6BackUp", "");
    edit.WriteInteger("UnSections", "UnFiles", 6);
  }
  Kept kept;
  ASSERT_TRUE(Undo(log, kept)) << damage_;
  EXPECT_EQ(kept, (Kept{{TKeptReason::Outside, winIni}}));
  EXPECT_EQ(FileText(winIni), winIniText);
  ExpectSame(before, Snapshot());
}

TEST_F(Uninstall, ADamagedLogChangesNothing) {
  FullSet("1");
  const std::string log = Install();
  {
    TUninstallLog edit(log);
    edit.WriteInteger("UnSections", "UnFiles", 9);  // names files it does not list
  }
  const auto installed = Snapshot();
  Kept kept;
  EXPECT_FALSE(Undo(log, kept));
  EXPECT_NE(damage_.find("UnFile6Path"), std::string::npos) << damage_;
  ExpectSame(installed, Snapshot());
}

TEST_F(Uninstall, WhatOthersMadeOfTheInstallationsKeysAndTypesStays) {
  FullSet("1");
  const std::string log = Install();
  // Another program took the extension over and put a key of its own below one of ours.
  HKEY key;
  RegCreateKeyExA(HKEY_CLASSES_ROOT, ".pust", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>("Other.Type"), 11);
  RegCloseKey(key);
  const std::string foreign = std::string(kRegParent) + "\\Main\\Other";
  RegCreateKeyExA(HKEY_CURRENT_USER, foreign.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  RegCloseKey(key);
  Kept kept;
  ASSERT_TRUE(Undo(log, kept)) << damage_;
  const std::string main = std::string("HKEY_CURRENT_USER\\") + kRegParent + "\\Main";
  const Kept expected = {{TKeptReason::ForeignType, ".pust"}, {TKeptReason::NotEmpty, main}};
  EXPECT_EQ(kept, expected);
  std::map<std::string, std::string> left;
  DumpKey(HKEY_CLASSES_ROOT, ".pust", left);
  DumpKey(HKEY_CURRENT_USER, kRegParent, left);
  EXPECT_EQ(left.count(".pust|"), 1u);
  EXPECT_EQ(left.count(foreign), 1u);
  EXPECT_EQ(left.count(std::string(kRegParent) + "\\Main\\Sub"), 0u);
}

// A document type of the system's that a script names for its extension: the type and the
// extension's key are put back as they were, not removed. Values the installation writes
// over come back with their kind (expandable strings) and their own quotation marks; keys
// and values it added go.
TEST_F(Uninstall, ASystemTypeTheScriptNamedIsPutBackAsItWas) {
  struct Value {
    std::string key;   // below HKEY_CLASSES_ROOT
    const char* name;  // "": the key's default value
    DWORD type;
    std::string data;
  };
  const std::string t = kSystemType;
  const struct {
    const char* name;
    std::vector<Value> system;
  } cases[] = {
      {"every value the installation writes was there",
       {{".pust", "", REG_SZ, t},
        {".pust\\ShellNew", "NullFile", REG_SZ, ""},
        {t, "", REG_SZ, "  Dokument systému  "},
        {t + "\\DefaultIcon", "", REG_EXPAND_SZ, "%SystemRoot%\\system32\\imageres.dll,-102"},
        {t + "\\shell\\open\\command", "", REG_EXPAND_SZ, "\"%SystemRoot%\\viewer.exe\" \"%1\""},
        {t + "\\shell\\print\\command", "", REG_SZ, "print.exe \"%1\""}}},
      {"the type had no icon, no open command and no description",
       {{".pust", "", REG_SZ, "Other.Type"},
        {t + "\\shell\\print\\command", "", REG_SZ, "print.exe \"%1\""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Clean();
    FullSet("1");
    TAssociateItem assoc = setup_->Associates.Get(0);
    assoc.Key = t;  // the script names the system's type
    assoc.Icon = "<InstallDir>\\App\\a.txt,0";
    setup_->Associates.Clear();
    setup_->Associates.Add(assoc);
    for (const Value& v : c.system) {
      HKEY key;
      ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, v.key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &key, nullptr),
                ERROR_SUCCESS);
      RegSetValueExA(key, v.name, 0, v.type, reinterpret_cast<const BYTE*>(v.data.c_str()),
                     static_cast<DWORD>(v.data.size() + 1));
      RegCloseKey(key);
    }
    std::map<std::string, std::string> before = Snapshot();
    DumpKey(HKEY_CLASSES_ROOT, t, before);
    const std::string log = Install();
    HKEY key;
    const std::string command = t + "\\shell\\open\\command";
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, command.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    Kept kept;
    ASSERT_TRUE(Undo(log, kept)) << damage_;
    EXPECT_EQ(kept, Kept{});
    std::map<std::string, std::string> after = Snapshot();
    DumpKey(HKEY_CLASSES_ROOT, t, after);
    ExpectSame(before, after);
  }
}

}  // namespace
