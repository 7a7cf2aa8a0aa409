// The script module against the real system under Windows: "REGISTRY:" references read
// values written with the registry API, the shell folders, and the start-up macro values
// compared with the system's own answers.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "setup/script/IniFile.h"
#include "setup/script/Macros.h"
#include "setup/script/Macros_win.h"
#include "setup/script/Setup.h"
#include "setup/script/Text1250.h"

namespace {

// The same key path is used under HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE; Remove clears it from
// both.
const char kTestKey[] = "Software\\ParvaneScriptTest";

// Stores the text with its terminator (size + 1), as REG_SZ unless another type is given; an empty
// name sets the key's default value. A failing ASSERT ends only this helper, not the test.
void SetString(HKEY root, const char* key, const char* name, const std::string& value,
               DWORD type = REG_SZ) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(k, name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>(value.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(k);
}

// Gives a non-string value, which ResolveRegistryValue must turn into empty text.
void SetDword(HKEY root, const char* key, const char* name, DWORD value) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
            ERROR_SUCCESS);
  RegCloseKey(k);
}

// A string value straight from the registry, or empty text.
std::string Direct(HKEY root, const char* key, const char* name) {
  // Reads at most 4096 bytes. The stored size may or may not count a terminator, so strnlen within
  // size cuts at the first zero byte. Any failure, or a type other than REG_SZ or REG_EXPAND_SZ,
  // gives empty text, which is what ShellFolder is compared against.
  char buffer[4096];
  DWORD size = sizeof buffer, type = 0;
  HKEY k;
  if (RegOpenKeyExA(root, key, 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return "";
  LONG r = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(k);
  if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return "";
  return std::string(buffer, strnlen(buffer, size));
}

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // startup_ is built from the facts asked of the system and from registry_; Remove then clears
    // keys left by an earlier run, so each test starts without them.
    startup_ = StartupExpander(AskStartupFacts(), &registry_);
    Remove();
  }
  void TearDown() override { Remove(); }
  // RegDeleteKeyA does not delete a key that still has subkeys, so Sub goes first. The results are
  // ignored because the keys may not exist.
  static void Remove() {
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\ParvaneScriptTest\\Sub");
    RegDeleteKeyA(HKEY_CURRENT_USER, kTestKey);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kTestKey);
  }
  TWinRegistryReader registry_;
  TExpander startup_;  // what the program starts with
};

TEST_F(RegistryTest, ResolvesStringValues) {
  // 5000 characters is more than the 4096-byte buffer Direct uses; the case checks that
  // ResolveRegistryValue returns such a value whole.
  const std::string longText(5000, 'L');
  SetString(HKEY_CURRENT_USER, kTestKey, "InstallPath", "D:\\Apps\\<AppTitle>");
  SetString(HKEY_CURRENT_USER, kTestKey, "", "the default");
  SetString(HKEY_CURRENT_USER, kTestKey, "Expand", "%SystemRoot%\\x", REG_EXPAND_SZ);
  SetString(HKEY_CURRENT_USER, kTestKey, "Long", longText);
  SetString(HKEY_CURRENT_USER, kTestKey, "A;B", "semicolon");
  SetString(HKEY_CURRENT_USER, kTestKey, "\x8Akola", "accented");
  SetString(HKEY_CURRENT_USER, "Software\\ParvaneScriptTest\\Sub", "V", "sub");
  SetDword(HKEY_CURRENT_USER, kTestKey, "Number", 7);

  struct Case {
    const char* reference;
    std::string expected;
  };
  // The prefix, root, key and value names match in any case. The value name is everything after
  // the first ';', so "A;B" names one value, and an empty name asks for the default value. Text
  // comes back unexpanded, both <AppTitle> and %SystemRoot%. An unknown root such as HKEY_OTHER
  // reads HKEY_CURRENT_USER. A non-string or missing value, a missing key, a bare root, or the
  // same path under HKEY_LOCAL_MACHINE gives empty. Text without the prefix is returned as it is.
  const Case cases[] = {
      {"REGISTRY:HKEY_CURRENT_USER\\Software\\ParvaneScriptTest;InstallPath", "D:\\Apps\\<AppTitle>"},
      {"registry:hkey_current_user\\software\\parvanescripttest;installpath", "D:\\Apps\\<AppTitle>"},
      {"REGISTRY:HKEY_CURRENT_USER\\Software\\ParvaneScriptTest;", "the default"},
      {"REGISTRY:HKEY_CURRENT_USER\\Software\\ParvaneScriptTest;Expand", "%SystemRoot%\\x"},
      {"REGISTRY:HKEY_CURRENT_USER\\Software\\ParvaneScriptTest;Long", longText},
      {"REGISTRY:HKEY_CURRENT_USER\\Software\\ParvaneScriptTest;A;B", "semicolon"},
      {"REGISTRY:HKEY_CURRENT_USER\\Software\\ParvaneScriptTest;\x9Akola", "accented"},
      {"REGISTRY:HKEY_CURRENT_USER\\Software\\ParvaneScriptTest\\Sub;V", "sub"},
      {"REGISTRY:HKEY_OTHER\\Software\\ParvaneScriptTest;InstallPath", "D:\\Apps\\<AppTitle>"},
      {"REGISTRY:HKEY_CURRENT_USER\\Software\\ParvaneScriptTest;Number", ""},   // not a string
      {"REGISTRY:HKEY_CURRENT_USER\\Software\\ParvaneScriptTest;Missing", ""},
      {"REGISTRY:HKEY_CURRENT_USER\\Software\\NoSuchKeyHere;V", ""},
      {"REGISTRY:HKEY_CURRENT_USER;InstallPath", ""},
      {"REGISTRY:HKEY_LOCAL_MACHINE\\Software\\ParvaneScriptTest;InstallPath", ""},  // other root
      {"D:\\Plain", "D:\\Plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveRegistryValue(&registry_, c.reference), c.expected) << c.reference;
}

// Creating a key under HKEY_LOCAL_MACHINE needs rights the test run may lack, so the test is
// skipped when that fails.
TEST_F(RegistryTest, LocalMachineValue) {
  HKEY k;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kTestKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr) !=
      ERROR_SUCCESS)
    GTEST_SKIP() << "no write access to HKEY_LOCAL_MACHINE";
  RegCloseKey(k);
  SetString(HKEY_LOCAL_MACHINE, kTestKey, "Path", "E:\\Machine");
  EXPECT_EQ(ResolveRegistryValue(&registry_, "REGISTRY:HKEY_LOCAL_MACHINE\\Software\\ParvaneScriptTest;Path"),
            "E:\\Machine");
}

// szDirReg is resolved through registry_, and the value becomes InstallDir as stored, with
// <WinDir> left literal.
TEST_F(RegistryTest, InstallDirFromTheRegistryIsNotExpanded) {
  SetString(HKEY_CURRENT_USER, kTestKey, "Path", "F:\\Target\\<WinDir>");
  TIniFile ini;
  ini.Parse("[Parvane]\nTitle=Example\nszDirReg=REGISTRY:HKEY_CURRENT_USER\\Software\\ParvaneScriptTest;Path\n");
  TSetup setup;
  ASSERT_TRUE(setup.ReadMainSection(ini, "Parvane", startup_, &registry_));
  EXPECT_EQ(setup.Macros.Value(TMacro::InstallDir), "F:\\Target\\<WinDir>");

  // The same TSetup is read again. When the named value is missing, InstallDir falls back to
  // WinDisk + "\Program Files\" + Title, so with WinDisk "C:" it is "C:\Program Files\Example".
  ini.Parse("[Parvane]\nTitle=Example\nszDirReg=REGISTRY:HKEY_CURRENT_USER\\Software\\ParvaneScriptTest;None\n");
  ASSERT_TRUE(setup.ReadMainSection(ini, "Parvane", startup_, &registry_));
  EXPECT_EQ(setup.Macros.Value(TMacro::InstallDir), startup_.Value(TMacro::WinDisk) + "\\Program Files\\Example");
}

// Each folder is checked three ways: ShellFolder with the name as written, ShellFolder with the
// name upper-cased, and the matching startup macro. All three must equal the value under the
// user's Shell Folders key.
TEST_F(RegistryTest, ShellFoldersMatchTheUsersKey) {
  const char* key = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  struct Case {
    const char* name;
    TMacro macro;
  };
  const Case cases[] = {{"Desktop", TMacro::SHDesktop},        {"Favorites", TMacro::SHFavorites},
                        {"Programs", TMacro::SHPrograms},      {"Start Menu", TMacro::SHStartMenu},
                        {"Startup", TMacro::SHStartup}};
  for (const Case& c : cases) {
    std::string direct = Direct(HKEY_CURRENT_USER, key, c.name);
    EXPECT_EQ(ShellFolder(&registry_, c.name), direct) << c.name;
    EXPECT_EQ(ShellFolder(&registry_, UpperCase1250(c.name)), direct) << c.name;
    EXPECT_EQ(startup_.Value(c.macro), direct) << c.name;
  }
  // Makes sure the Desktop comparisons above are not two empty strings agreeing.
  EXPECT_FALSE(ShellFolder(&registry_, "DESKTOP").empty());
  EXPECT_EQ(ShellFolder(&registry_, "NO SUCH FOLDER"), "");
}

TEST_F(RegistryTest, StartupValuesFromTheSystem) {
  char buffer[MAX_PATH];
  UINT n = GetWindowsDirectoryA(buffer, MAX_PATH);
  const std::string windows(buffer, n);
  n = GetSystemDirectoryA(buffer, MAX_PATH);
  const std::string system(buffer, n);

  EXPECT_EQ(startup_.Value(TMacro::WinDir), windows);
  // WinDisk is the first two characters of the Windows folder, so "C:\windows" gives "C:". The
  // Program Files and Common Files values are built from WinDisk, not asked of the system.
  EXPECT_EQ(startup_.Value(TMacro::WinDisk), windows.substr(0, 2));
  EXPECT_EQ(startup_.Value(TMacro::WinSysDir), system);
  EXPECT_EQ(startup_.Value(TMacro::ProgramFilesDir), windows.substr(0, 2) + "\\Program Files");
  EXPECT_EQ(startup_.Value(TMacro::CommonFilesDir), windows.substr(0, 2) + "\\Program Files\\Common Files");
  // These three start empty; the macros are filled in later from the script.
  EXPECT_EQ(startup_.Value(TMacro::InstallDir), "");
  EXPECT_EQ(startup_.Value(TMacro::AppTitle), "");
  EXPECT_EQ(startup_.Value(TMacro::DelListFile), "");

  // The first fixed or network drive, as the system reports the drives.
  std::string first;
  // Bit i of the mask is drive 'A' + i. The loop stops at the first fixed or network drive and
  // keeps only its "X:" part.
  DWORD drives = GetLogicalDrives();
  for (int i = 0; i < 26 && first.empty(); ++i) {
    if (!(drives >> i & 1)) continue;
    char root[] = {static_cast<char>('A' + i), ':', '\\', 0};
    UINT type = GetDriveTypeA(root);
    if (type == DRIVE_FIXED || type == DRIVE_REMOTE) first = std::string(root, 2);
  }
  EXPECT_EQ(startup_.Value(TMacro::FirstDisk), first);
  EXPECT_FALSE(first.empty());

  // Start time: now, millisecond 0; date and time in the user's formats.
  SYSTEMTIME st = ToSystemTime(startup_.Start());
  // The start time is held to whole seconds.
  EXPECT_EQ(st.wMilliseconds, 0);
  FILETIME start, now;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &start));
  SYSTEMTIME local;
  GetLocalTime(&local);
  ASSERT_TRUE(SystemTimeToFileTime(&local, &now));
  // A FILETIME counts 100-nanosecond units, so 60 * 10000000 is one minute. The start, taken as
  // local time like now, must not be later than now and must be less than a minute before it.
  ULARGE_INTEGER a{{start.dwLowDateTime, start.dwHighDateTime}}, b{{now.dwLowDateTime, now.dwHighDateTime}};
  EXPECT_LE(a.QuadPart, b.QuadPart);
  EXPECT_LT(b.QuadPart - a.QuadPart, 60ull * 10000000ull);

  // Both texts are formatted from the same st in the user's formats. StartDateText joins day,
  // month and year with dots and no zero padding, since std::to_string is used.
  char text[256];
  ASSERT_GT(GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, text, sizeof text), 0);
  EXPECT_EQ(startup_.Value(TMacro::InstallDate), text);
  ASSERT_GT(GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, text, sizeof text), 0);
  EXPECT_EQ(startup_.Value(TMacro::InstallTime), text);
  EXPECT_EQ(startup_.StartDateText(), std::to_string(st.wDay) + "." + std::to_string(st.wMonth) + "." +
                                 std::to_string(st.wYear));
}

}  // namespace
