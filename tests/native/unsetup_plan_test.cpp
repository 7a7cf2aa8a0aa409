// The uninstaller's plan: the order of its steps, what it leaves alone (outside the
// installation's folders, still named by another log of the folder), and the logs it
// refuses as damaged.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "setup/base/Error.h"
#include "setup/unsetup/UninstallPlan.h"

namespace {

// The log lives in C:\Prog, the first folder the full log created, so plans must remove the log
// before that folder.
const char kLog[] = "C:\\Prog\\DelList.lst";

// A complete log of an installation into C:\Prog, as the installation writes it.
std::string FullLog() {
  // Every counter matches its numbered entries, and every path lies in C:\Prog or in a shortcut
  // place, so the plan built from this log skips nothing; b.txt has a backup to put back, and
  // a.txt has none.
  return "[UnParvane]\r\nTitle=Ukázka\r\nInstallDate=7.3.2001\r\nInstallTime=9:5:0\r\n"
         "[UnDir]\r\nUnDirs=4\r\nUnDir1=C:\\Prog\r\nUnDir2=C:\\Prog\\BackUp\r\n"
         "UnDir3=C:\\Prog\\App\r\nUnDir4=C:\\Prog\\App\\Sub\r\n"
         "[UnSections]\r\nUnFiles=2\r\nUnFile1Path=C:\\Prog\\App\\a.txt\r\nUnFile1BackUp=\r\n"
         "UnFile2Path=C:\\Prog\\App\\Sub\\b.txt\r\nUnFile2BackUp=C:\\Prog\\BackUp\\b.txt\r\n"
         "[UnSectionsBDE]\r\nUnFiles=1\r\nUnFile1Path=C:\\Prog\\Bde.dll\r\nUnFile1BackUp=\r\n"
         "[UnRegs]\r\nUnRegKeys=2\r\nUnReg1Key=HKEY_CURRENT_USER\\Software\\P\r\n"
         "UnReg2Key=HKEY_CURRENT_USER\\Software\\P\\Sub\r\n"
         "[UnRegsBDE]\r\nUnRegKeys=1\r\nUnReg1Key=HKEY_LOCAL_MACHINE\\Software\\Bde\r\n"
         "[UnRegsInstall]\r\nUnRegKeys=1\r\nUnReg1Key=HKEY_LOCAL_MACHINE\\Software\\Microsoft\\"
         "Windows\\CurrentVersion\\Uninstall\\P\r\n"
         "[UnGroups]\r\nUnGroupName=Ukázka\r\n"
         "[UnShortCuts]\r\nUnFiles=2\r\nUnDirs=1\r\nUnFile1=C:\\Menu\\P\\a.lnk\r\n"
         "UnFile2=C:\\Desk\\b.lnk\r\nUnDir1=C:\\Menu\\P\r\n"
         "[UnAssociates]\r\nUnItems=2\r\nUnItem1=.pa\r\nUnItem2=.pb\r\n";
}

// C:\Menu and C:\Desk are both system folders and the places where shortcuts may be removed, so
// shortcuts inside them can go while the folders themselves stay.
TPlanContext Context() {
  TPlanContext c;
  c.LogPath = kLog;
  c.SystemFolders = {"C:\\Windows", "C:\\Windows\\System32", "C:\\Menu", "C:\\Desk"};
  c.ShortCutPlaces = {"C:\\Menu", "C:\\Desk"};
  return c;
}

// Flattens each step to its kind and path, appending " <- backup" when a backup is recorded, so
// the expected lists show a restore in a single string.
std::vector<std::pair<TUndoKind, std::string>> Steps(const TUninstallPlan& plan) {
  std::vector<std::pair<TUndoKind, std::string>> out;
  for (const TUndoStep& s : plan.Steps) out.emplace_back(s.Kind, s.Path + (s.Backup.empty() ? "" : " <- " + s.Backup));
  return out;
}

// Keeps the reason and path of each skipped item and drops its kind.
std::vector<std::pair<TKeptReason, std::string>> Skipped(const TUninstallPlan& plan) {
  std::vector<std::pair<TKeptReason, std::string>> out;
  for (const TKeptItem& k : plan.Skipped) out.emplace_back(k.Reason, k.Path);
  return out;
}

// Parses the log and builds its plan. A TSetupError for a damaged log is turned into a test
// failure and an empty plan, so the calling test fails its comparisons instead of throwing.
TUninstallPlan Plan(const std::string& text, const TPlanContext& context = Context()) {
  TUninstallLogReader log;
  log.Parse(text);
  try {
    return MakeUninstallPlan(log, context);
  } catch (const TSetupError& damage) {
    ADD_FAILURE() << damage.what();
    return TUninstallPlan();
  }
}

using K = TUndoKind;

TEST(UninstallPlan, UndoesEverythingInReverseOrder) {
  const TUninstallPlan plan = Plan(FullLog());
  EXPECT_EQ(plan.Title, "Ukázka");
  EXPECT_EQ(plan.Date, "7.3.2001");
  EXPECT_EQ(plan.Time, "9:5:0");
  // Associations, shortcuts, the shortcut folder and the group are undone before registry keys,
  // and keys before files. The child key P\Sub comes before its parent P, the engine's file comes
  // before the other files, and folders go deepest first. The log is removed before C:\Prog, the
  // folder that holds it, and the key in UnRegsInstall comes last of all.
  const std::vector<std::pair<TUndoKind, std::string>> expected = {
      {K::Association, ".pb"},
      {K::Association, ".pa"},
      {K::ShortCut, "C:\\Desk\\b.lnk"},
      {K::ShortCut, "C:\\Menu\\P\\a.lnk"},
      {K::ShortCutFolder, "C:\\Menu\\P"},
      {K::Group, "Ukázka"},
      {K::RegistryKey, "HKEY_CURRENT_USER\\Software\\P\\Sub"},
      {K::RegistryKey, "HKEY_LOCAL_MACHINE\\Software\\Bde"},
      {K::RegistryKey, "HKEY_CURRENT_USER\\Software\\P"},
      {K::File, "C:\\Prog\\Bde.dll"},
      {K::File, "C:\\Prog\\App\\Sub\\b.txt <- C:\\Prog\\BackUp\\b.txt"},
      {K::File, "C:\\Prog\\App\\a.txt"},
      {K::Folder, "C:\\Prog\\App\\Sub"},
      {K::Folder, "C:\\Prog\\App"},
      {K::Folder, "C:\\Prog\\BackUp"},
      {K::Log, kLog},
      {K::Folder, "C:\\Prog"},
      {K::UninstallEntry,
       "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\P"},
  };
  EXPECT_EQ(Steps(plan), expected);
  EXPECT_TRUE(plan.Skipped.empty());
}

// An installation stopped mid-copy (the process died) recorded its files but not yet their
// counter: the entries past it are undone too, up to the first that is not whole.
TEST(UninstallPlan, FilesRecordedPastTheCounterOfAStoppedInstallation) {
  // Entries 1 and 2 are whole and are undone in reverse, even though the counter is 0, and no
  // error is raised for them. Entry 3 has no UnFile3BackUp, so reading stops there and c.txt is
  // not undone.
  const TUninstallPlan plan = Plan(
      "[UnParvane]\r\nTitle=T\r\n[UnDir]\r\nUnDirs=1\r\nUnDir1=C:\\Prog\r\n"
      "[UnSections]\r\nUnFiles=0\r\nUnFile1Path=C:\\Prog\\a.txt\r\nUnFile1BackUp=\r\n"
      "UnFile2Path=C:\\Prog\\b.txt\r\nUnFile2BackUp=C:\\Prog\\BackUp\\b.txt\r\n"
      "UnFile3Path=C:\\Prog\\c.txt\r\n"
      "[UnSectionsBDE]\r\nUnFiles=0\r\n");
  EXPECT_EQ(Steps(plan), (std::vector<std::pair<TUndoKind, std::string>>{
                             {K::File, "C:\\Prog\\b.txt <- C:\\Prog\\BackUp\\b.txt"},
                             {K::File, "C:\\Prog\\a.txt"},
                             {K::Log, kLog},
                             {K::Folder, "C:\\Prog"}}));
}

TEST(UninstallPlan, AMinimalLogRemovesOnlyItself) {
  // With no folders and no files recorded, only the log itself is removed.
  const TUninstallPlan plan = Plan(
      "[UnParvane]\r\nTitle=T\r\n[UnDir]\r\nUnDirs=0\r\n[UnSections]\r\nUnFiles=0\r\n"
      "[UnSectionsBDE]\r\nUnFiles=0\r\n");
  EXPECT_EQ(Steps(plan), (std::vector<std::pair<TUndoKind, std::string>>{{K::Log, kLog}}));
}

// Entries a hand-edited or damaged log points elsewhere: skipped, reported, never steps.
TEST(UninstallPlan, EntriesOutsideTheInstallationAreSkipped) {
  struct Case {
    const char* what;
    std::string log;
    TUndoKind kind;
    std::string path;
  };
  // Here the only created folder is C:\Prog\App, so the cases below test the folder limits against
  // it rather than against C:\Prog.
  const std::string head =
      "[UnParvane]\r\nTitle=T\r\n[UnDir]\r\nUnDirs=1\r\nUnDir1=C:\\Prog\\App\r\n";
  // Entries are rejected in several ways: a prefix match that is not a real parent (C:\Progress),
  // a backup outside that takes its file with it, a system folder whatever its letter case, and a
  // system folder claimed as created still protecting what lies in it. Shortcuts are rejected
  // unless they are .lnk files inside a shortcut place, and a key directly under its root is too
  // high.
  const std::vector<Case> cases = {
      {"a system file", head + "[UnSections]\r\nUnFiles=1\r\nUnFile1Path=C:\\Windows\\win.ini\r\nUnFile1BackUp=\r\n",
       K::File, "C:\\Windows\\win.ini"},
      {"a file beside the installation folder",
       head + "[UnSections]\r\nUnFiles=1\r\nUnFile1Path=C:\\Progress\\x.txt\r\nUnFile1BackUp=\r\n",
       K::File, "C:\\Progress\\x.txt"},
      {"a backup outside", head + "[UnSections]\r\nUnFiles=1\r\nUnFile1Path=C:\\Prog\\a.txt\r\n"
       "UnFile1BackUp=C:\\Windows\\a.txt\r\n", K::File, "C:\\Prog\\a.txt"},
      {"the log's folder itself as a file",
       head + "[UnSections]\r\nUnFiles=1\r\nUnFile1Path=C:\\Prog\r\nUnFile1BackUp=\r\n", K::File, "C:\\Prog"},
      {"a created folder that holds the Windows folder",
       "[UnParvane]\r\nTitle=T\r\n[UnDir]\r\nUnDirs=1\r\nUnDir1=C:\\\r\n", K::Folder, "C:\\"},
      {"the Windows folder as a created folder",
       "[UnParvane]\r\nTitle=T\r\n[UnDir]\r\nUnDirs=1\r\nUnDir1=c:\\windows\r\n", K::Folder, "c:\\windows"},
      {"a file in a folder that only claims to be the installation's",
       "[UnParvane]\r\nTitle=T\r\n[UnDir]\r\nUnDirs=1\r\nUnDir1=C:\\Windows\\System32\r\n"
       "[UnSections]\r\nUnFiles=1\r\nUnFile1Path=C:\\Windows\\System32\\kernel32.dll\r\nUnFile1BackUp=\r\n",
       K::File, "C:\\Windows\\System32\\kernel32.dll"},
      {"a shortcut that is no shortcut",
       "[UnParvane]\r\nTitle=T\r\n[UnShortCuts]\r\nUnFiles=1\r\nUnDirs=0\r\nUnFile1=C:\\Desk\\x.doc\r\n",
       K::ShortCut, "C:\\Desk\\x.doc"},
      {"a shortcut elsewhere",
       "[UnParvane]\r\nTitle=T\r\n[UnShortCuts]\r\nUnFiles=1\r\nUnDirs=0\r\nUnFile1=C:\\Data\\x.lnk\r\n",
       K::ShortCut, "C:\\Data\\x.lnk"},
      {"a shortcut folder that is a shell folder",
       "[UnParvane]\r\nTitle=T\r\n[UnShortCuts]\r\nUnFiles=0\r\nUnDirs=1\r\nUnDir1=C:\\Menu\r\n",
       K::ShortCutFolder, "C:\\Menu"},
      {"a key right under its root",
       "[UnParvane]\r\nTitle=T\r\n[UnRegs]\r\nUnRegKeys=1\r\nUnReg1Key=HKEY_CURRENT_USER\\Software\r\n",
       K::RegistryKey, "HKEY_CURRENT_USER\\Software"},
  };
  // Each case must report its entry as Outside with the right kind and path, and no step may name
  // that path.
  for (const Case& c : cases) {
    const TUninstallPlan plan = Plan(c.log);
    bool reported = false;
    for (const TKeptItem& k : plan.Skipped)
      reported |= k.Kind == c.kind && k.Path == c.path && k.Reason == TKeptReason::Outside;
    EXPECT_TRUE(reported) << c.what;
    for (const TUndoStep& s : plan.Steps) EXPECT_NE(s.Path, c.path) << c.what;
  }
}

TEST(UninstallPlan, WhatAnotherLogOfTheFolderNamesIsKept) {
  // The first installation's log, still in the folder while the second one is undone.
  TUninstallLogReader first;
  first.Parse(FullLog());
  TPlanContext context = Context();
  // A log path other than kLog, so the plan's own log and the other log are different files.
  context.LogPath = "C:\\Prog\\DelList1.lst";
  context.OtherLogs = {&first};
  const TUninstallPlan plan = Plan(
      "[UnParvane]\r\nTitle=Ukázka\r\n[UnDir]\r\nUnDirs=0\r\n"
      "[UnSections]\r\nUnFiles=1\r\nUnFile1Path=C:\\Prog\\App\\a.txt\r\n"
      "UnFile1BackUp=C:\\Prog\\BackUp\\a.txt\r\n[UnSectionsBDE]\r\nUnFiles=0\r\n"
      "[UnRegs]\r\nUnRegKeys=1\r\nUnReg1Key=HKEY_CURRENT_USER\\Software\\Q\r\n"
      "[UnGroups]\r\nUnGroupName=ukázka\r\n"
      "[UnShortCuts]\r\nUnFiles=1\r\nUnDirs=0\r\nUnFile1=C:\\Menu\\P\\a.lnk\r\n"
      "[UnAssociates]\r\nUnItems=1\r\nUnItem1=.PA\r\n",
      context);
  // The file a.txt is still undone, even though the first log names it too. The key Q, which the
  // first log does not name, is removed.
  const std::vector<std::pair<TUndoKind, std::string>> steps = {
      {K::RegistryKey, "HKEY_CURRENT_USER\\Software\\Q"},
      {K::File, "C:\\Prog\\App\\a.txt <- C:\\Prog\\BackUp\\a.txt"},
      {K::Log, "C:\\Prog\\DelList1.lst"},
  };
  EXPECT_EQ(Steps(plan), steps);
  // The shortcut, the association .PA and the group ukázka are each matched against the first log
  // regardless of letter case, and kept as Shared in the order the plan undoes them.
  const std::vector<std::pair<TKeptReason, std::string>> kept = {
      {TKeptReason::Shared, ".PA"},
      {TKeptReason::Shared, "C:\\Menu\\P\\a.lnk"},
      {TKeptReason::Shared, "ukázka"},
  };
  EXPECT_EQ(Skipped(plan), kept);
}

// Another log's counters say how many of its entries count, whatever number they hold: a
// counter far above the entries there (a damaged log) costs no more than the entries, and an
// entry past its counter names nothing.
TEST(UninstallPlan, AnotherLogsCountersBoundWhatItNames) {
  TUninstallLogReader other;
  // This log has no Title and is only parsed, never planned, so its odd counters raise no error.
  // Entry names are matched regardless of case (unreg1key counts as entry 1), while UnReg01Key is
  // not entry 1, and UnItem2 lies past its counter of 1.
  other.Parse(
      "[UnParvane]\r\n[UnDir]\r\nUnDirs=1000000\r\n"
      "[UnAssociates]\r\nUnItems=1\r\nUnItem1=.pa\r\nUnItem1Type=Pa.Document\r\nUnItem2=.pb\r\n"
      "[UnRegs]\r\nUnRegKeys=999999999\r\nunreg1key=HKEY_CURRENT_USER\\Software\\Q\r\n"
      "UnReg01Key=HKEY_CURRENT_USER\\Software\\R\r\n");
  TPlanContext context = Context();
  context.LogPath = "C:\\Prog\\DelList1.lst";
  context.OtherLogs = {&other};
  const TUninstallPlan plan = Plan(
      "[UnParvane]\r\n[UnDir]\r\nUnDirs=0\r\n"
      "[UnRegs]\r\nUnRegKeys=2\r\nUnReg1Key=HKEY_CURRENT_USER\\Software\\Q\r\n"
      "UnReg2Key=HKEY_CURRENT_USER\\Software\\R\r\n"
      "[UnAssociates]\r\nUnItems=2\r\nUnItem1=.pa\r\nUnItem2=.pb\r\n",
      context);
  // Only .pa and Q are named by the other log within its counters, so .pb and R are still undone.
  const std::vector<std::pair<TKeptReason, std::string>> kept = {
      {TKeptReason::Shared, ".pa"},
      {TKeptReason::Shared, "HKEY_CURRENT_USER\\Software\\Q"},
  };
  EXPECT_EQ(Skipped(plan), kept);
  const std::vector<std::pair<TUndoKind, std::string>> steps = {
      {K::Association, ".pb"},
      {K::RegistryKey, "HKEY_CURRENT_USER\\Software\\R"},
      {K::Log, "C:\\Prog\\DelList1.lst"},
  };
  EXPECT_EQ(Steps(plan), steps);
}

// The parents a key was created with, and the document type of an extension.
TEST(UninstallPlan, KeysKnowTheirCreatedParentsAndExtensionsTheirType) {
  const std::string head = "[UnParvane]\r\nTitle=T\r\n";
  const std::string key = "HKEY_CURRENT_USER\\Software\\V\\P\\Q";
  TUninstallLogReader other;
  other.Parse(head + "[UnRegs]\r\nUnRegKeys=1\r\nUnReg1Key=HKEY_CURRENT_USER\\Software\\V\\O\r\n");
  // Top is the highest created parent to remove with the key. A Top that is missing gives none,
  // and a Top directly under its root falls back to the key itself. When another log names V\O, V
  // must stay, so the highest removable parent shrinks to V\P.
  const struct {
    const char* what;
    std::string top;  // "UnReg1Top", none when empty
    bool withOther;   // another log of the folder names a key below V
    std::string expected;
  } cases[] = {
      {"no parents", "", false, ""},
      {"created with its parents", "HKEY_CURRENT_USER\\Software\\V", false, "HKEY_CURRENT_USER\\Software\\V"},
      {"itself", key, false, key},
      {"never a key right under its root", "HKEY_CURRENT_USER\\Software", false, key},
      {"a parent another installation uses stays", "HKEY_CURRENT_USER\\Software\\V", true,
       "HKEY_CURRENT_USER\\Software\\V\\P"},
  };
  for (const auto& c : cases) {
    TPlanContext context = Context();
    if (c.withOther) context.OtherLogs = {&other};
    const TUninstallPlan plan =
        Plan(head + "[UnRegs]\r\nUnRegKeys=1\r\nUnReg1Key=" + key + "\r\n" +
                 (c.top.empty() ? "" : "UnReg1Top=" + c.top + "\r\n"),
             context);
    // The two steps are the key and the log; there is no folder step because no [UnDir] is given.
    ASSERT_EQ(plan.Steps.size(), 2u) << c.what;
    EXPECT_EQ(plan.Steps[0].Path, key) << c.what;
    EXPECT_EQ(plan.Steps[0].Top, c.expected) << c.what;
  }

  // Steps come in reverse order, so .def is first. The extension without a recorded type gets its
  // name without the dot followed by _auto_file, which gives abc_auto_file.
  const TUninstallPlan types = Plan(head +
      "[UnAssociates]\r\nUnItems=2\r\nUnItem1=.abc\r\nUnItem2=.def\r\nUnItem2Type=Def.Document\r\n");
  ASSERT_EQ(types.Steps.size(), 3u);
  EXPECT_EQ(types.Steps[0].Type, "Def.Document");
  EXPECT_EQ(types.Steps[1].Type, "abc_auto_file");
}

TEST(UninstallPlan, ADamagedLogIsRefusedWithItsReason) {
  const struct {
    std::string log;
    const char* damage;  // what the reason must hold
  } cases[] = {
      {"", "[UnParvane]"},
      {"[UnDir]\r\nUnDirs=1\r\nUnDir1=C:\\Prog\r\n", "[UnParvane]"},
      {"[UnParvane]\r\n[UnDir]\r\nUnDirs=x\r\n", "[UnDir] UnDirs"},
      {"[UnParvane]\r\n[UnDir]\r\nUnDirs=-1\r\n", "[UnDir] UnDirs"},
      {"[UnParvane]\r\n[UnDir]\r\nUnDir1=C:\\Prog\r\n", "[UnDir] UnDirs is missing"},
      {"[UnParvane]\r\n[UnDir]\r\nUnDirs=2\r\nUnDir1=C:\\Prog\r\n", "[UnDir] UnDir2 is missing"},
      {"[UnParvane]\r\n[UnSections]\r\nUnFiles=1\r\nUnFile1Path=C:\\P\\a\r\n", "UnFile1BackUp is missing"},
      {"[UnParvane]\r\n[UnSections]\r\nUnFiles=1\r\nUnFile1Path=\r\nUnFile1BackUp=\r\n",
       "[UnSections] UnFile1Path is empty"},
      {"[UnParvane]\r\n[UnRegs]\r\nUnRegKeys=1\r\nUnReg1Key=\r\n", "[UnRegs] UnReg1Key is empty"},
      {"[UnParvane]\r\n[UnRegs]\r\nUnRegKeys=2\r\nUnReg1Key=HKEY_CURRENT_USER\\Software\\A\r\n",
       "[UnRegs] UnReg2Key is missing"},
      {"[UnParvane]\r\n[UnRegsBDE]\r\nUnRegKeys=one\r\n", "[UnRegsBDE] UnRegKeys is not a count"},
      {"[UnParvane]\r\n[UnShortCuts]\r\nUnFiles=1\r\nUnDirs=0\r\n", "UnFile1 is missing"},
      {"[UnParvane]\r\n[UnAssociates]\r\nUnItems=1\r\nUnItem1=txt\r\n", "UnItem1"},
      {"[UnParvane]\r\n[UnAssociates]\r\nUnItems=1\r\nUnItem1=.a.b\r\n", "UnItem1"},
      // The parents a key was created with name its parents (in the log's own section, or
      // inside the registry section where older installations wrote them).
      {"[UnParvane]\r\n[UnRegs]\r\nUnRegKeys=1\r\nUnReg1Key=HKEY_CURRENT_USER\\A\\B\r\n"
       "UnReg1Top=HKEY_CURRENT_USER\\C\r\n", "[UnRegs] UnReg1Top"},
      {"[UnParvane]\r\n[UnRegs]\r\nUnRegKeys=1\r\nUnReg1Key=HKEY_CURRENT_USER\\A\\B\r\n"
       "[UnDetails]\r\nUnRegs.UnReg1Top=HKEY_LOCAL_MACHINE\\A\r\n", "[UnDetails] UnRegs.UnReg1Top"},
  };
  for (const auto& c : cases) {
    TUninstallLogReader log;
    log.Parse(c.log);
    try {
      MakeUninstallPlan(log, Context());
      // Reached only when the log was accepted.
      ADD_FAILURE() << "accepted: " << c.log;
    } catch (const TSetupError& damage) {
      const std::string text = damage.what();
      EXPECT_NE(text.find(c.damage), std::string::npos) << c.log << " -> " << text;
    }
  }
}

// Whatever a script makes setup record is read by the rule setup wrote it with: a key is
// the key the system acted on, however the script spelt its root, and an entry nobody should
// act on stays where it is, reported with its reason, while the rest of the log is undone.
TEST(UninstallPlan, EntriesAnInstallationCouldWriteAreReadByItsRules) {
  const std::string head = "[UnParvane]\r\nTitle=T\r\n[UnDir]\r\nUnDirs=1\r\nUnDir1=C:\\Prog\r\n";
  const struct {
    const char* what;
    std::string section;  // after the head
    std::vector<std::pair<TUndoKind, std::string>> steps;  // before the folder and the log
    std::vector<std::pair<TKeptReason, std::string>> kept;
  } cases[] = {
      {"an unknown HKEY root is HKEY_CURRENT_USER",
       "[UnRegs]\r\nUnRegKeys=1\r\nUnReg1Key=HKEY_FOO\\Software\\X\r\n",
       {{K::RegistryKey, "HKEY_CURRENT_USER\\Software\\X"}}, {}},
      {"roots in any letter case, the sub-key as written",
       "[UnRegs]\r\nUnRegKeys=2\r\nUnReg1Key=hkey_local_machine\\Software\\x\r\n"
       "UnReg2Key=Hkey_Classes_Root\\.pvx\r\n",
       {{K::RegistryKey, "HKEY_LOCAL_MACHINE\\Software\\x"}, {K::RegistryKey, "HKEY_CLASSES_ROOT\\.pvx"}},
       {}},
      {"one key spelt two ways is removed once",
       "[UnRegs]\r\nUnRegKeys=1\r\nUnReg1Key=HKEY_BAR\\Software\\X\r\n"
       "[UnRegsBDE]\r\nUnRegKeys=1\r\nUnReg1Key=HKEY_CURRENT_USER\\Software\\X\r\n",
       {{K::RegistryKey, "HKEY_CURRENT_USER\\Software\\X"}}, {}},
      {"a key without a backslash is a key of that name under HKEY_CURRENT_USER: too high",
       "[UnRegs]\r\nUnRegKeys=1\r\nUnReg1Key=HKEY_CURRENT_USER\r\n", {},
       {{TKeptReason::Outside, "HKEY_CURRENT_USER\\HKEY_CURRENT_USER"}}},
      {"the root itself",
       "[UnRegs]\r\nUnRegKeys=1\r\nUnReg1Key=HKEY_CURRENT_USER\\\r\n", {},
       {{TKeptReason::Outside, "HKEY_CURRENT_USER\\"}}},
      {"a text that names no key",
       "[UnRegs]\r\nUnRegKeys=1\r\nUnReg1Key=Software\\P\r\n", {},
       {{TKeptReason::Outside, "Software\\P"}}},
      {"a relative file and its folder",
       "[UnSections]\r\nUnFiles=2\r\nUnFile1Path=App\\a.txt\r\nUnFile1BackUp=\r\n"
       "UnFile2Path=C:\\Prog\\b.txt\r\nUnFile2BackUp=BackUp\\b.txt\r\n",
       {}, {{TKeptReason::Outside, "C:\\Prog\\b.txt"}, {TKeptReason::Outside, "App\\a.txt"}}},
      {"a file above the installation's folder",
       "[UnSections]\r\nUnFiles=1\r\nUnFile1Path=C:\\Prog\\..\\..\\Windows\\win.ini\r\nUnFile1BackUp=\r\n",
       {}, {{TKeptReason::Outside, "C:\\Prog\\..\\..\\Windows\\win.ini"}}},
      {"group names that are paths or end the shell's command",
       "[UnGroups]\r\nUnGroupName=Firma\\Program\r\n", {},
       {{TKeptReason::Outside, "Firma\\Program"}}},
      {"a group name with brackets of other kinds is sent",
       "[UnGroups]\r\nUnGroupName=Program (64 bit)\r\n", {{K::Group, "Program (64 bit)"}}, {}},
      {"an empty group name made no group", "[UnGroups]\r\nUnGroupName=\r\n", {}, {}},
      {"an extension or a document type that is a path below another key",
       "[UnAssociates]\r\nUnItems=3\r\nUnItem1=.a\\b\r\nUnItem2=.c\r\nUnItem3=.d e\r\n"
       "[UnDetails]\r\nUnAssociates.UnItem2Type=x\\y\r\n",
       {{K::Association, ".d e"}}, {{TKeptReason::Outside, ".c"}, {TKeptReason::Outside, ".a\\b"}}},
  };
  for (const auto& c : cases) {
    const TUninstallPlan plan = Plan(head + c.section);
    // Every case still ends with the log and then C:\Prog, the folder holding it, since only the
    // entry in question is set aside.
    std::vector<std::pair<TUndoKind, std::string>> steps = c.steps;
    steps.emplace_back(K::Log, kLog);
    steps.emplace_back(K::Folder, "C:\\Prog");
    EXPECT_EQ(Steps(plan), steps) << c.what;
    EXPECT_EQ(Skipped(plan), c.kept) << c.what;
  }
}

// The database engine's files are undone before the others, but where a later section
// replaced one of its files (the record with a backup), that record comes first, so the
// backup put back is then deleted with the engine's record and nothing stays.
TEST(UninstallPlan, AReplacedFileIsUndoneBeforeTheCopyItReplaced) {
  // The engine's records come first, in reverse (e.dll, then D.DAT). The d.dat record from
  // [UnSections] matches D.DAT regardless of case and carries a backup, so it moves ahead of
  // D.DAT, while x.txt keeps its place after both.
  const TUninstallPlan plan = Plan(
      "[UnParvane]\r\n[UnDir]\r\nUnDirs=0\r\n"
      "[UnSections]\r\nUnFiles=2\r\nUnFile1Path=C:\\Prog\\x.txt\r\nUnFile1BackUp=\r\n"
      "UnFile2Path=C:\\Prog\\d.dat\r\nUnFile2BackUp=C:\\Prog\\BackUp\\d.dat\r\n"
      "[UnSectionsBDE]\r\nUnFiles=2\r\nUnFile1Path=C:\\Prog\\D.DAT\r\nUnFile1BackUp=\r\n"
      "UnFile2Path=C:\\Prog\\e.dll\r\nUnFile2BackUp=\r\n");
  const std::vector<std::pair<TUndoKind, std::string>> steps = {
      {K::File, "C:\\Prog\\e.dll"},
      {K::File, "C:\\Prog\\d.dat <- C:\\Prog\\BackUp\\d.dat"},
      {K::File, "C:\\Prog\\D.DAT"},
      {K::File, "C:\\Prog\\x.txt"},
      {K::Log, kLog},
  };
  EXPECT_EQ(Steps(plan), steps);
}

// An extension registered twice names the type of its last registration: one step removes
// it, and the types of both registrations go with it.
TEST(UninstallPlan, AnExtensionRegisteredTwiceIsOneStepWithBothTypes) {
  // The two steps are .pv and the log. The last record's spelling, PV_AUTO_FILE, is the type;
  // pv_auto_file equals it apart from case and does not appear among the earlier types, so only
  // Pv.Document is left there.
  const TUninstallPlan plan = Plan(
      "[UnParvane]\r\n[UnAssociates]\r\nUnItems=3\r\nUnItem1=.pv\r\nUnItem2=.PV\r\nUnItem3=.pv\r\n"
      "[UnDetails]\r\nUnAssociates.UnItem1Type=Pv.Document\r\nUnAssociates.UnItem2Type=pv_auto_file\r\n"
      "UnAssociates.UnItem3Type=PV_AUTO_FILE\r\n");
  ASSERT_EQ(plan.Steps.size(), 2u);
  EXPECT_EQ(plan.Steps[0].Path, ".pv");
  EXPECT_EQ(plan.Steps[0].Type, "PV_AUTO_FILE");
  EXPECT_EQ(plan.Steps[0].EarlierTypes, std::vector<std::string>{"Pv.Document"});
  EXPECT_TRUE(plan.Skipped.empty());
}

// What an extension and its types held before the installation comes from the first record
// of each: a type made by the installation goes, one that was there stays (its values put
// back when the log holds them, with their kind and their own quotation marks), and the
// extension names again what it named before. A log without these details (an older
// installation) removes what it registered.
TEST(UninstallPlan, WhatWasThereBeforeTheFirstRegistrationIsPutBack) {
  // .old was registered last and so is undone first; without details it has nothing to put back.
  // For .pv, the first record gives Before, with its quotation marks stripped. Made.Type had no
  // TypeBefore, so it was created and goes as an earlier type. Kept.Type (kept) and Sys.Type
  // (restore) are listed in reverse record order, and only restore puts values back.
  const TUninstallPlan plan = Plan(
      "[UnParvane]\r\n[UnAssociates]\r\nUnItems=4\r\nUnItem1=.pv\r\nUnItem2=.pv\r\nUnItem3=.pv\r\n"
      "UnItem4=.old\r\n"
      "[UnDetails]\r\nUnAssociates.UnItem1Type=Sys.Type\r\nUnAssociates.UnItem1Before=\"txtfile\"\r\n"
      "UnAssociates.UnItem1TypeBefore=restore\r\nUnAssociates.UnItem1TypeDesc=\"  Text  \"\r\n"
      "UnAssociates.UnItem1TypeCommandExpand=\"\"%SystemRoot%\\v.exe\" \"%1\"\"\r\n"
      "UnAssociates.UnItem2Type=Made.Type\r\nUnAssociates.UnItem2Before=\"Sys.Type\"\r\n"
      "UnAssociates.UnItem3Type=Kept.Type\r\nUnAssociates.UnItem3Before=\"Made.Type\"\r\n"
      "UnAssociates.UnItem3TypeBefore=kept\r\nUnAssociates.UnItem4Type=Old.Type\r\n");
  ASSERT_EQ(plan.Steps.size(), 3u);  // .old, .pv, the log
  const TUndoStep& old = plan.Steps[0];
  EXPECT_EQ(old.Path, ".old");
  EXPECT_EQ(old.Before, "");
  EXPECT_TRUE(old.TypesBefore.empty() && old.EarlierTypes.empty());
  const TUndoStep& pv = plan.Steps[1];
  EXPECT_EQ(pv.Path, ".pv");
  EXPECT_EQ(pv.Type, "Kept.Type");
  EXPECT_EQ(pv.Before, "txtfile");  // the first record's
  EXPECT_EQ(pv.EarlierTypes, std::vector<std::string>{"Made.Type"});
  ASSERT_EQ(pv.TypesBefore.size(), 2u);
  EXPECT_EQ(pv.TypesBefore[0].Name, "Kept.Type");
  EXPECT_FALSE(pv.TypesBefore[0].Restore);
  const TTypeBefore& sys = pv.TypesBefore[1];
  EXPECT_EQ(sys.Name, "Sys.Type");
  EXPECT_TRUE(sys.Restore);
  // The description keeps its inner spaces. The Expand suffix marks the command's kind, and only
  // the outer quotation marks are stripped from it, while the inner ones stay.
  EXPECT_TRUE(sys.Desc.Present && !sys.Desc.Expand);
  EXPECT_EQ(sys.Desc.Text, "  Text  ");
  EXPECT_FALSE(sys.Icon.Present);
  EXPECT_TRUE(sys.Command.Present && sys.Command.Expand);
  EXPECT_EQ(sys.Command.Text, "\"%SystemRoot%\\v.exe\" \"%1\"");
}

// A key's created parents and an extension's document type are read from the log's own
// section; an older log kept them inside the fixed sections, and they are still read there.
TEST(UninstallPlan, DetailsComeFromTheLogsOwnSectionOrWhereOlderLogsKeptThem) {
  const std::string head = "[UnParvane]\r\nTitle=T\r\n";
  const std::string regs = "[UnRegs]\r\nUnRegKeys=1\r\nUnReg1Key=HKEY_FOO\\Software\\V\\P\r\n";
  const std::string exts = "[UnAssociates]\r\nUnItems=1\r\nUnItem1=.pv\r\n";
  // In both layouts the key and the association read the same, and the unknown root HKEY_FOO
  // becomes HKEY_CURRENT_USER in both the key and its Top.
  for (const std::string& log :
       {head + regs + exts + "[UnDetails]\r\nUnRegs.UnReg1Top=HKEY_FOO\\Software\\V\r\n"
                             "UnAssociates.UnItem1Type=Pv.Document\r\n",
        head + regs + "UnReg1Top=HKEY_FOO\\Software\\V\r\n" + exts + "UnItem1Type=Pv.Document\r\n"}) {
    const TUninstallPlan plan = Plan(log);
    ASSERT_EQ(plan.Steps.size(), 3u) << log;
    // The association comes before the key in undo order, so it is step 0.
    EXPECT_EQ(plan.Steps[0].Type, "Pv.Document") << log;
    EXPECT_EQ(plan.Steps[1].Path, "HKEY_CURRENT_USER\\Software\\V\\P") << log;
    EXPECT_EQ(plan.Steps[1].Top, "HKEY_CURRENT_USER\\Software\\V") << log;
  }
}

TEST(UninstallPlan, PathsCompareAsTheSystemComparesThem) {
  const struct {
    const char* path;
    const char* folder;
    bool within;
  } cases[] = {
      {"C:\\Prog\\a.txt", "C:\\Prog", true},   {"c:\\PROG\\A.TXT", "C:\\prog\\", true},
      {"C:\\Prog", "C:\\Prog", true},          {"C:\\Program\\a", "C:\\Prog", false},
      {"C:\\ČÁST\\a", "C:\\část", true},       {"D:\\Prog\\a", "C:\\Prog", false},
      {"C:\\a", "C:\\", true},                 {"C:\\Prog", "C:\\Prog\\Sub", false},
  };
  for (const auto& c : cases) EXPECT_EQ(PathWithin(c.path, c.folder), c.within) << c.path << " in " << c.folder;
  EXPECT_EQ(ParentFolder("C:\\Prog\\a.txt"), "C:\\Prog");
  // A file at a drive's root keeps the root's backslash, and a bare name has no parent.
  EXPECT_EQ(ParentFolder("C:\\a.txt"), "C:\\");
  EXPECT_EQ(ParentFolder("a.txt"), "");
}

TEST(UninstallTexts, TheLogsTextsWinAndTheProgramsOwnFillTheGaps) {
  TUninstallLogReader log;
  // A DialogN value in the log replaces the program's own text, and numbers the log lacks fall
  // back to it; 0 and 43 lie outside the known texts and give an empty string.
  log.Parse("[UnParvane]\r\nDialog1=Odinstalace\r\nDialog30=Hotovo.\r\nDialog31=\r\n");
  EXPECT_EQ(UninstallText(log, 1), "Odinstalace");
  EXPECT_EQ(UninstallText(log, 9), "&Remove");
  EXPECT_EQ(UninstallText(log, 42), "Another copy of the uninstaller is already running.");
  EXPECT_EQ(UninstallText(log, 0), "");
  EXPECT_EQ(UninstallText(log, 43), "");
  // With nothing kept, the summary is Dialog30 followed by a line break. Once items are kept, the
  // summary is a fixed heading plus one line per item, phrased by its reason, and Dialog30 is not
  // used.
  EXPECT_EQ(SummaryText(log, {}), "Hotovo.\r\n");
  const std::vector<TKeptItem> kept = {
      {K::File, "C:\\Prog\\a.txt", TKeptReason::Changed},
      {K::File, "C:\\Windows\\win.ini", TKeptReason::Outside},
  };
  EXPECT_EQ(SummaryText(log, kept),
            "Some items could not be removed. You can delete them yourself:\r\n"
            "Changed after the installation, kept: C:\\Prog\\a.txt\r\n"
            "Outside the application's folders, left alone: C:\\Windows\\win.ini\r\n");
}

}  // namespace
