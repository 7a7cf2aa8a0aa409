// Macro expansion: the order of the 21 passes, case, "%NC%", the self-reference bound,
// names formed across a replacement, registry references through a fake registry, the
// shell folders, the start-up values and the log's date and time texts.
#include <gtest/gtest.h>

#include <string>

#include "setup/script/Macros.h"
#include "setup/script/Text1250.h"
#include "setup_script_fixture.h"

namespace {

using fixture::MacroScope;

// MacroName is looked up by casting each index from 0 up to kMacroCount to TMacro, so this list
// must follow the enum order. That order is also the order of the passes, and the AppTitle case in
// ExpandMacros.Cases depends on it.
TEST(MacroTable, NamesInExpansionOrder) {
  const char* expected[kMacroCount] = {
      "<InstallDir>", "<BDEInstallDir>", "<ProgramFilesDir>", "<CommonFilesDir>", "<WinDisk>",
      "<WinDir>",     "<WinSysDir>",     "<FirstDisk>",       "<Company>",        "<AppName>",
      "<Version>",    "<AppTitle>",      "<AppGroupName>",    "<InstallDate>",    "<InstallTime>",
      "<DelListFile>", "<SHDesktop>",    "<SHFavorites>",     "<SHPrograms>",     "<SHStartMenu>",
      "<SHStartup>"};
  for (int i = 0; i < kMacroCount; ++i) EXPECT_STREQ(MacroName(static_cast<TMacro>(i)), expected[i]) << i;
}

// A default TExpander reports "" for every macro. With returns a changed copy: y sees the new
// empty value, while x keeps "x".
TEST(MacroTable, UnsetValuesAreEmptyAndWithChangesOnlyTheCopy) {
  TExpander x;
  for (int i = 0; i < kMacroCount; ++i) EXPECT_EQ(x.Value(static_cast<TMacro>(i)), "");
  x.Set(TMacro::SHStartup, "x");
  EXPECT_EQ(x.Value(TMacro::SHStartup), "x");
  const TExpander y = x.With(TMacro::SHStartup, "");
  EXPECT_EQ(y.Value(TMacro::SHStartup), "");
  EXPECT_EQ(x.Value(TMacro::SHStartup), "x");
}

struct ExpandCase {
  const char* what;
  std::string text;
  std::string expected;
};

// Each case expands the text with the same five values. AppTitle's value names WinDir, whose pass
// comes before AppTitle's, and SHDesktop, whose pass comes after. So only SHDesktop is replaced
// inside it.
TEST(ExpandMacros, Cases) {
  TExpander x;
  x.Set(TMacro::InstallDir, "C:\\Apps\\Example");
  x.Set(TMacro::WinDir, "C:\\WINDOWS");
  x.Set(TMacro::SHDesktop, "C:\\Users\\me\\Desktop");
  x.Set(TMacro::AppTitle, "Title <WinDir> on <SHDesktop>");
  // A byte above 0x7F in the value shows that the value goes in with its case unchanged, even
  // though the name is matched in any case.
  x.Set(TMacro::Company, "Firma \x8A" "kola");
  // For "<%NC%InstallDir>" to come out as "<InstallDir>", the %NC% marker must be removed only
  // after the InstallDir pass has run; otherwise that pass would replace the name it leaves
  // behind.
  const ExpandCase cases[] = {
      {"plain", "<InstallDir>\\Bin", "C:\\Apps\\Example\\Bin"},
      {"lower case name", "<installdir>\\Bin", "C:\\Apps\\Example\\Bin"},
      {"mixed case name", "<INSTALLdir>", "C:\\Apps\\Example"},
      {"twice", "<InstallDir><InstallDir>", "C:\\Apps\\ExampleC:\\Apps\\Example"},
      {"unknown name kept", "<NoSuchMacro>\\x", "<NoSuchMacro>\\x"},
      {"%NC% gives the literal name", "<%NC%InstallDir>", "<InstallDir>"},
      {"%NC% in any case", "<%nc%InstallDir>", "<InstallDir>"},
      {"every %NC% removed", "a%NC%b%NC%", "ab"},
      {"unset macro removed", "[<DelListFile>]", "[]"},
      {"earlier name in a value stays, later one is expanded", "<AppTitle>",
       "Title <WinDir> on C:\\Users\\me\\Desktop"},
      {"value keeps its case, text keeps its case", "aB<company>Cd", "aBFirma \x8Akola" "Cd"},
      {"text without macros", "no macros here", "no macros here"},
      {"empty text", "", ""},
      {"a bracket alone", "<", "<"},
  };
  for (const ExpandCase& c : cases) EXPECT_EQ(x.Expand(c.text), c.expected) << c.what;
}

// StartupExpander takes the drive "D:" from WindowsDir and builds ProgramFilesDir as "D:\Program
// Files". ProgramFilesDir's pass runs before AppTitle's, so both names are replaced in one Expand
// call.
TEST(ExpandMacros, DefaultFolderOnDriveD) {
  TStartupFacts facts;
  facts.WindowsDir = "D:\\WINNT";
  TExpander x = StartupExpander(facts, nullptr);
  x.Set(TMacro::AppTitle, "Example");
  EXPECT_EQ(x.Expand("<ProgramFilesDir>\\<AppTitle>"), "D:\\Program Files\\Example");
}

// These cases show the rescanning rule. A name lying wholly inside an inserted value is left
// alone. A name formed by joining the value with text on either side is replaced again, as in
// "<<X>" → "<X>" → "X>".
TEST(ReplaceAll, Cases) {
  struct Case {
    const char* what;
    std::string text, name, value, expected;
  };
  // "<Inst<X>ir>" becomes "<InstallDir>", which is a different name from "<X>", so it stays; only
  // the name being replaced is looked for again.
  const Case cases[] = {
      {"every occurrence", "xAx", "x", "yy", "yyAyy"},
      {"case-insensitive name, value keeps case", "<a><A>", "<a>", "vV", "vVvV"},
      {"Windows-1250 letters match in any case", "<\x9E>", "<\x8E>", "z", "z"},
      {"a name formed by an empty value is replaced again", "<Install<InstallDir>Dir>",
       "<InstallDir>", "", ""},
      {"a name formed by the value and the text after it", "<Inst<X>ir>", "<X>", "allD", "<InstallDir>"},
      {"... and by the text before it", "<<X>", "<X>", "X>", "X>"},
      {"a name formed at the left edge is replaced", "<<X>X>", "<X>", "", ""},
      {"empty name changes nothing", "abc", "", "z", "abc"},
      {"name longer than text", "ab", "abc", "z", "ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaceAll(c.text, c.name, c.value), c.expected) << c.what;
}

// A title that names itself: each original occurrence is replaced once, nothing loops or
// grows without bound.
TEST(ReplaceAll, SelfReferenceIsReplacedOnce) {
  // The value contains the name itself, yet it is inserted once and not rescanned. Any expansion
  // that keeps finding its own name would loop forever.
  EXPECT_EQ(ReplaceAll("<AppTitle>", "<AppTitle>", "My <AppTitle>"), "My <AppTitle>");
  EXPECT_EQ(ReplaceAll("a<AppTitle>b<apptitle>c", "<AppTitle>", "[<APPTITLE>]"),
            "a[<APPTITLE>]b[<APPTITLE>]c");
  EXPECT_EQ(ReplaceAll("%NC%", "%NC%", "%nc%%NC%"), "%nc%%NC%");

  // The values refer to each other both ways. After the InstallDir pass, the AppTitle pass
  // replaces one occurrence. The "<InstallDir>" that this brings in stays literal because
  // InstallDir's pass has already run.
  TExpander x;
  x.Set(TMacro::AppTitle, "Example <AppTitle> <InstallDir>");
  x.Set(TMacro::InstallDir, "C:\\<AppTitle>");
  // <InstallDir> first gives "C:\<AppTitle>", then <AppTitle> is expanded once.
  EXPECT_EQ(x.Expand("<InstallDir>"), "C:\\Example <AppTitle> <InstallDir>");
}

// Each 11-character "<AppTitle>." becomes 21 characters, so 20000 of them give 420000. This only
// holds if the inserted names are never replaced again.
TEST(ReplaceAll, SelfReferenceOnALongTextStaysLinear) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "<AppTitle>.";
  std::string result = ReplaceAll(text, "<AppTitle>", "<AppTitle><AppTitle>");
  EXPECT_EQ(result.size(), 20000u * 21u);
}

// 50000 lines, each with one replacement, check that the result is right over a text of roughly a
// megabyte.
TEST(ReplaceAll, ManyReplacementsOnALargeText) {
  std::string text, expected;
  for (int i = 0; i < 50000; ++i) {
    text += "line <InstallDir>\\file\r\n";
    expected += "line C:\\App\\file\r\n";
  }
  EXPECT_EQ(ReplaceAll(text, "<InstallDir>", "C:\\App"), expected);
}

struct RegistryCase {
  const char* what;
  std::string reference;
  std::string expected;
};

// The "REGISTRY:" prefix is matched in any case. The root name runs up to the first backslash, the
// key up to the first ';', and everything after that ';' is the value name. Text without the
// prefix comes back unchanged, and any failure gives "".
TEST(ResolveRegistryValue, References) {
  MacroScope scope;
  // Entries are stored with upper-case keys. The mixed-case references below still find them
  // because the resolver upper-cases the key and the name before the lookup.
  scope.registry.Set(TRegRoot::LocalMachine, "SOFTWARE\\EXAMPLE", "PATH", "D:\\Apps\\<AppTitle>");
  scope.registry.Set(TRegRoot::LocalMachine, "SOFTWARE\\X", "", "default value");
  scope.registry.Set(TRegRoot::CurrentUser, "SOFTWARE\\U", "A;B", "with semicolon");
  scope.registry.Set(TRegRoot::CurrentUser, "SOFTWARE\\ODD", "V", "odd root");
  scope.registry.Set(TRegRoot::ClassesRoot, ".TXT", "V", "classes");
  scope.registry.Set(TRegRoot::Users, "S", "V", "users");
  scope.registry.Set(TRegRoot::CurrentConfig, "S", "V", "config");
  scope.registry.Set(TRegRoot::DynData, "S", "V", "dyn");
  const RegistryCase cases[] = {
      {"value present, macros kept", "REGISTRY:HKEY_LOCAL_MACHINE\\Software\\Example;Path", "D:\\Apps\\<AppTitle>"},
      {"lower case, empty value name reads the default", "registry:hkey_local_machine\\software\\x;", "default value"},
      {"value missing", "REGISTRY:HKEY_LOCAL_MACHINE\\Software\\Example;Other", ""},
      {"no ';'", "REGISTRY:HKEY_LOCAL_MACHINE", ""},
      {"';' first", "REGISTRY:;Path", ""},
      {"not a root", "REGISTRY:SOFTWARE\\X;", ""},
      {"further ';' belong to the value name", "REGISTRY:HKEY_CURRENT_USER\\Software\\U;A;B", "with semicolon"},
      {"other HKEY name is the current user", "REGISTRY:HKEY_SOMETHING\\Software\\Odd;V", "odd root"},
      {"classes root", "REGISTRY:HKEY_CLASSES_ROOT\\.txt;V", "classes"},
      {"users", "REGISTRY:HKEY_USERS\\S;V", "users"},
      {"current config", "REGISTRY:HKEY_CURRENT_CONFIG\\S;V", "config"},
      {"dyn data", "REGISTRY:HKEY_DYN_DATA\\S;V", "dyn"},
      {"no prefix: the text itself", "D:\\Apps\\Example", "D:\\Apps\\Example"},
      {"no prefix keeps case", "C:\\Apps", "C:\\Apps"},
      {"empty", "", ""},
      {"prefix only", "REGISTRY:", ""},
  };
  for (const RegistryCase& c : cases) EXPECT_EQ(ResolveRegistryValue(&scope.registry, c.reference), c.expected) << c.what;
}

// The fake registry keeps the root, key and name of its last query. This lets the check see
// exactly what reached it after Windows-1250 upper-casing.
TEST(ResolveRegistryValue, KeyAndNameReachTheRegistryUpperCased) {
  MacroScope scope;
  ResolveRegistryValue(&scope.registry, "Registry:Hkey_Local_Machine\\Software\\\x9Akola;n\xE1zev");
  EXPECT_EQ(scope.registry.lastRoot, TRegRoot::LocalMachine);
  EXPECT_EQ(scope.registry.lastKey, "SOFTWARE\\\x8AKOLA");
  EXPECT_EQ(scope.registry.lastName, "N\xC1ZEV");
  // Without a backslash the root name itself is the key path.
  ResolveRegistryValue(&scope.registry, "REGISTRY:HKEY_LOCAL_MACHINE;V");
  EXPECT_EQ(scope.registry.lastKey, "HKEY_LOCAL_MACHINE");
}

// With a null registry, every registry reference and shell folder gives "". Plain paths still pass
// through unchanged.
TEST(ResolveRegistryValue, WithoutARegistryEverythingIsMissing) {
  EXPECT_EQ(ResolveRegistryValue(nullptr, "REGISTRY:HKEY_LOCAL_MACHINE\\A;B"), "");
  EXPECT_EQ(ResolveRegistryValue(nullptr, "C:\\A"), "C:\\A");
  EXPECT_EQ(ShellFolder(nullptr, "DESKTOP"), "");
}

// ShellFolder reads under the current user's Explorer "Shell Folders" key. A folder with no stored
// value gives "".
TEST(ShellFolder, ReadsTheUsersShellFolderKey) {
  MacroScope scope;
  scope.registry.Set(TRegRoot::CurrentUser,
                     "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                     "Desktop", "C:\\Users\\me\\Desktop");
  EXPECT_EQ(ShellFolder(&scope.registry, "DESKTOP"), "C:\\Users\\me\\Desktop");
  EXPECT_EQ(ShellFolder(&scope.registry, "FAVORITES"), "");
}

// Now is given as 2001-03, day 7, 9:05:00.345. Start() drops the milliseconds. StartDateText and
// StartTimeText print the fields without leading zeros ("7.3.2001", "9:5:0"). InstallDate and
// InstallTime copy ShortDate and LongTime as given. WinDisk and the Program Files paths come from
// WindowsDir's drive.
TEST(StartupFacts, ValuesInStartupOrder) {
  MacroScope scope;
  const std::string shellKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  scope.registry.Set(TRegRoot::CurrentUser, shellKey, "Desktop", "C:\\D");
  scope.registry.Set(TRegRoot::CurrentUser, shellKey, "Favorites", "C:\\F");
  scope.registry.Set(TRegRoot::CurrentUser, shellKey, "Programs", "C:\\P");
  scope.registry.Set(TRegRoot::CurrentUser, shellKey, "Start Menu", "C:\\S");
  scope.registry.Set(TRegRoot::CurrentUser, shellKey, "Startup", "C:\\U");
  TStartupFacts facts;
  facts.Now = TSystemTime{2001, 3, 3, 7, 9, 5, 0, 345};
  facts.WindowsDir = "C:\\WINDOWS";
  facts.SystemDir = "C:\\WINDOWS\\system32";
  facts.FirstDisk = "C:";
  facts.ShortDate = "07.03.2001";
  facts.LongTime = "9:05:00";
  const TExpander x = StartupExpander(facts, &scope.registry);

  EXPECT_EQ(x.Start().Milliseconds, 0);
  EXPECT_EQ(x.Start().Year, 2001);
  EXPECT_EQ(x.StartDateText(), "7.3.2001");
  EXPECT_EQ(x.StartTimeText(), "9:5:0");
  const std::pair<TMacro, std::string> expected[] = {
      {TMacro::InstallDir, ""},
      {TMacro::BDEInstallDir, ""},
      {TMacro::ProgramFilesDir, "C:\\Program Files"},
      {TMacro::CommonFilesDir, "C:\\Program Files\\Common Files"},
      {TMacro::WinDisk, "C:"},
      {TMacro::WinDir, "C:\\WINDOWS"},
      {TMacro::WinSysDir, "C:\\WINDOWS\\system32"},
      {TMacro::FirstDisk, "C:"},
      {TMacro::AppTitle, ""},
      {TMacro::InstallDate, "07.03.2001"},
      {TMacro::InstallTime, "9:05:00"},
      {TMacro::DelListFile, ""},
      {TMacro::SHDesktop, "C:\\D"},
      {TMacro::SHFavorites, "C:\\F"},
      {TMacro::SHPrograms, "C:\\P"},
      {TMacro::SHStartMenu, "C:\\S"},
      {TMacro::SHStartup, "C:\\U"},
  };
  for (const auto& e : expected) EXPECT_EQ(x.Value(e.first), e.second) << MacroName(e.first);
}

// With empty facts WinDisk is "", and the Program Files values still get their fixed suffixes.
// This is why they begin with a bare backslash.
TEST(StartupFacts, FailedQueriesLeaveValuesEmpty) {
  MacroScope scope;
  const TExpander x = StartupExpander(TStartupFacts{}, &scope.registry);
  EXPECT_EQ(x.Value(TMacro::WinDisk), "");
  EXPECT_EQ(x.Value(TMacro::ProgramFilesDir), "\\Program Files");
  EXPECT_EQ(x.Value(TMacro::CommonFilesDir), "\\Program Files\\Common Files");
  EXPECT_EQ(x.Value(TMacro::SHDesktop), "");
}

// The fourth TSystemTime field is the day and the third is not printed: {1999, 3, 5, 5} gives
// "5.3.1999".
TEST(StartupFacts, DateAndTimeTextsWithoutLeadingZeros) {
  TExpander x;
  x.SetStart(TSystemTime{1999, 3, 5, 5, 0, 0, 0, 0});
  EXPECT_EQ(x.StartDateText(), "5.3.1999");
  EXPECT_EQ(x.StartTimeText(), "0:0:0");
  x.SetStart(TSystemTime{2026, 12, 6, 31, 23, 59, 58, 0});
  EXPECT_EQ(x.StartDateText(), "31.12.2026");
  EXPECT_EQ(x.StartTimeText(), "23:59:58");
}

bool FixedFromD(char letter) { return letter >= 'D'; }
bool NoneQualifies(char) { return false; }

// Bit 0 of the mask is A:. So 0b101101 sets A:, C:, D: and F:, and bit 25 is Z:. The result is the
// first present drive the predicate accepts, or "" if there is none.
TEST(StartupFacts, FirstFixedOrRemoteDrive) {
  // A: and C: present but not fixed, D: and F: fixed: D: wins.
  EXPECT_EQ(FirstFixedOrRemoteDrive(0b101101, &FixedFromD), "D:");
  EXPECT_EQ(FirstFixedOrRemoteDrive(1u << 25, &FixedFromD), "Z:");
  EXPECT_EQ(FirstFixedOrRemoteDrive(0b101101, &NoneQualifies), "");
  EXPECT_EQ(FirstFixedOrRemoteDrive(0, &FixedFromD), "");
  // Bits above Z are not drives.
  EXPECT_EQ(FirstFixedOrRemoteDrive(0xFC000000u, &FixedFromD), "");
}

// UpperCase1250 changes only lower-case letters and keeps digits, spaces and symbols. SameText1250
// compares after upper-casing both sides, so texts of different length never match.
TEST(Text1250, UpperCase) {
  EXPECT_EQ(UpperCase1250("abc xyz 019"), "ABC XYZ 019");
  // š ś ť ž ź ł ą ş ľ ż and the 0xE0..0xFE block.
  EXPECT_EQ(UpperCase1250("\x9A\x9C\x9D\x9E\x9F\xB3\xB9\xBA\xBE\xBF"), "\x8A\x8C\x8D\x8E\x8F\xA3\xA5\xAA\xBC\xAF");
  EXPECT_EQ(UpperCase1250("\xE0\xE8\xEC\xF8\xF9\xFD\xFE"), "\xC0\xC8\xCC\xD8\xD9\xDD\xDE");
  // ÷ ß µ ˙ and upper-case letters stay.
  EXPECT_EQ(UpperCase1250("\xF7\xDF\xB5\xFF\x8A\xC8"), "\xF7\xDF\xB5\xFF\x8A\xC8");
  EXPECT_TRUE(SameText1250("\x8Akola", "\x9AKOLA"));
  EXPECT_FALSE(SameText1250("a", "ab"));
  EXPECT_FALSE(SameText1250("\xF7", "\xD7"));
}

}  // namespace
