// The script module's own text rules compared with the system's under Windows-1250: the
// upper-casing table against the system's ANSI upper-casing, and the script reader against
// the system's private-profile reader on the same files.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "setup/script/IniFile.h"
#include "setup/script/Text1250.h"

namespace {

// Skipped unless the process's ANSI code page is 1250, because CharUpperBuffA upper-cases by the
// active code page and only under 1250 are the two expected to agree. The loop starts at 1, so
// byte 0 is never compared, and it checks bytes 1 through 255 one at a time, printing the failing
// byte in hex.
TEST(PlatformText, UpperCaseMatchesTheSystem) {
  if (GetACP() != 1250) GTEST_SKIP() << "ANSI code page is " << GetACP() << ", not 1250";
  for (int b = 1; b < 256; ++b) {
    char c = static_cast<char>(b);
    char system = c;
    // CharUpperBuffA converts in place, so system ends up holding the system's upper-case form
    // while c keeps the original byte for UpperChar1250.
    CharUpperBuffA(&system, 1);
    EXPECT_EQ(static_cast<unsigned char>(UpperChar1250(c)), static_cast<unsigned char>(system))
        << "byte 0x" << std::hex << b;
  }
}

// Makes a name absolute against the current folder, and the returned count serves as the string
// length. The private-profile functions look for a bare file name in the Windows folder, so the
// system reader needs this full path to read the same file the script reader loads.
std::string FullPath(const char* name) {
  char buffer[MAX_PATH];
  DWORD n = GetFullPathNameA(name, MAX_PATH, buffer, nullptr);
  return std::string(buffer, n);
}

// CREATE_ALWAYS replaces any earlier file, so each case's file holds only its own script. The
// share mode 0 lasts only until CloseHandle, before either reader opens the file. ASSERT_NE here
// ends only this helper, not the calling test.
void Write(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
}

// What the system's reader gives, with the buffer the script reader promises (1023
// characters and the terminator).
std::string SystemRead(const std::string& path, const char* section, const char* key) {
  // 1024 bytes is the 1023 characters plus the terminator. GetPrivateProfileStringA returns the
  // count copied without the terminator, so the string takes exactly those bytes, and a value too
  // long for the buffer comes back cut.
  char buffer[1024];
  // Both readers get the same "<default>", so a missing key shows up as two equal defaults instead
  // of two empty strings that could hide a difference.
  DWORD n = GetPrivateProfileStringA(section, key, "<default>", buffer, sizeof buffer, path.c_str());
  return std::string(buffer, n);
}

// One comparison: the script text written to the file and the section and key asked of both
// readers; what is only the label printed on a mismatch.
struct Case {
  const char* what;
  std::string script;
  const char* section;
  const char* key;
};

TEST(PlatformIni, SameValuesAsTheSystemReader) {
  if (GetACP() != 1250) GTEST_SKIP() << "ANSI code page is " << GetACP() << ", not 1250";
  // 1500 characters is more than the 1024-byte buffer in SystemRead, so the long-value case checks
  // that both readers cut the value at the same length.
  const std::string big(1500, 'v');
  const Case cases[] = {
      {"plain", "[S]\r\nKey=value\r\n", "S", "Key"},
      {"key in other case", "[S]\r\nKey=value\r\n", "S", "kEY"},
      {"section in other case", "[s]\r\nKey=value\r\n", "S", "Key"},
      // Accented names in the same case. (Windows also matches them in other case, as the
      // script reader does; wine's reader folds only ASCII letters, so that is checked by
      // the native tests.)
      {"accented section and key", "[Nastaven\xED]\r\n\x9E\xE1" "dost=1\r\n", "NASTAVEN\xED", "\x9E\xE1" "DOST"},
      {"blanks around name and value", "[S]\r\n  Key \t=  a value \t \r\n", "S", "Key"},
      {"missing key", "[S]\r\nOther=1\r\n", "S", "Key"},
      {"empty value", "[S]\r\nKey=\r\n", "S", "Key"},
      {"double quotes", "[S]\r\nKey=\" padded \"\r\n", "S", "Key"},
      {"single quotes", "[S]\r\nKey='x'\r\n", "S", "Key"},
      {"unmatched quotes", "[S]\r\nKey=\"x'\r\n", "S", "Key"},
      {"a lone quote", "[S]\r\nKey=\"\r\n", "S", "Key"},
      {"empty quoted value", "[S]\r\nKey=\"\"\r\n", "S", "Key"},
      {"quote at the start only", "[S]\r\nKey=\"x\r\n", "S", "Key"},
      {"'=' in the value", "[S]\r\nKey=a=b\r\n", "S", "Key"},
      {"';' in the value", "[S]\r\nKey=a ; b\r\n", "S", "Key"},
      {"long value", "[S]\r\nKey=" + big + "\r\n", "S", "Key"},
      {"LF line ends", "[S]\nA=1\nKey=two\n", "S", "Key"},
      {"no final line end", "[S]\r\nKey=last", "S", "Key"},
      {"duplicate key", "[S]\r\nKey=first\r\nKEY=second\r\n", "S", "Key"},
      {"duplicate section", "[S]\r\nKey=1\r\n[S]\r\nKey=2\r\n", "S", "Key"},
      {"a key only in a later section of the name", "[S]\r\nA=1\r\n[T]\r\n[s]\r\nKey=2\r\n", "S", "Key"},
      {"a key without '=' before a duplicate", "[S]\r\nKey\r\nKEY=v\r\n", "S", "Key"},
      {"comment line", "[S]\r\n;Key=commented\r\nKey=real\r\n", "S", "Key"},
      {"key before any section", "Key=early\r\n[S]\r\n", "S", "Key"},
      {"indented section", "  [S]  \r\nKey=1\r\n", "S", "Key"},
      {"text after the bracket", "[S] trailing\r\nKey=1\r\n", "S", "Key"},
      {"8-bit value", "[S]\r\nKey=\x8A\xE8\xF8\r\n", "S", "Key"},
      {"blanks inside the brackets (trimmed name)", "[ S ]\r\nKey=1\r\n", "S", "Key"},
      {"blanks inside the brackets (name as written)", "[ S ]\r\nKey=1\r\n", " S ", "Key"},
      {"a key line without '='", "[S]\r\nKey\r\n", "S", "Key"},
      {"... hides a later value", "[S]\r\nKey\r\nKey=v\r\n", "S", "Key"},
      {"blanks around the asked names", "[S]\r\nKey=1\r\n", " S\t", " Key "},
      {"a line without ']'", "[S]\r\n[T\r\nKey=1\r\n", "S", "Key"},
      {"bare CR line ends", "[S]\rA=1\rKey=two\r", "S", "Key"},
      {"tab before the value", "[S]\r\nKey=\tx\t\r\n", "S", "Key"},
  };
  const std::string path = FullPath("platform.ini");
  for (const Case& c : cases) {
    // Each case rewrites the one file before both readers open it, so TIniFile and the system
    // reader see identical bytes.
    Write(path, c.script);
    TIniFile ini;
    ASSERT_EQ(ini.Load(path), IniStatus::kOk) << c.what;
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), SystemRead(path, c.section, c.key)) << c.what;
  }
  DeleteFileA(path.c_str());
}

// A name that does not exist and a folder both load as kMissing, and IsExistingFile is false for
// the folder even though it carries a script's extension.
TEST(PlatformIni, MissingAndFolderPathsAreMissing) {
  TIniFile ini;
  EXPECT_EQ(ini.Load(FullPath("no-such-script.iss")), IniStatus::kMissing);
  CreateDirectoryA(FullPath("a-folder.iss").c_str(), nullptr);
  EXPECT_EQ(ini.Load(FullPath("a-folder.iss")), IniStatus::kMissing);
  EXPECT_FALSE(IsExistingFile(FullPath("a-folder.iss")));
  RemoveDirectoryA(FullPath("a-folder.iss").c_str());
}

// The handle is opened with share mode 0 and kept, so the script cannot be opened by anyone else.
// Load then reports kUnreadable and keeps no sections, yet IsExistingFile still finds the file.
// After CloseHandle the same TIniFile loads kOk, so a failed Load does not stop a later one.
TEST(PlatformIni, LockedScriptReadsAsEmpty) {
  const std::string path = FullPath("locked.iss");
  Write(path, "[S]\r\nKey=1\r\n");
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  TIniFile ini;
  EXPECT_EQ(ini.Load(path), IniStatus::kUnreadable);
  EXPECT_FALSE(ini.SectionExists("S"));
  EXPECT_TRUE(IsExistingFile(path));
  CloseHandle(h);
  EXPECT_EQ(ini.Load(path), IniStatus::kOk);
  DeleteFileA(path.c_str());
}

TEST(PlatformIni, AccentedPath) {
  // The file name holds bytes above 0x7F, passed unchanged through the ANSI file calls and
  // TIniFile::Load.
  const std::string path = FullPath("\x8Akola \xE8\xE1st.iss");
  Write(path, "[S]\r\nKey=ok\r\n");
  TIniFile ini;
  ASSERT_EQ(ini.Load(path), IniStatus::kOk);
  EXPECT_EQ(ini.ReadString("S", "Key", ""), "ok");
  DeleteFileA(path.c_str());
}

}  // namespace
