// The built Language.dll read the way setup reads it, through the system's own resource
// functions: the counts, every entry of tools/language/texts.txt byte for byte in
// Windows-1250, and each language's icon found by its name. The library of this build's
// machine loads both as a program library and as a data file; the library of the other
// machine loads as a data file.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

std::string ExeFolder() {
  char buf[MAX_PATH];
  GetModuleFileNameA(nullptr, buf, MAX_PATH);
  std::string s = buf;
  return s.substr(0, s.find_last_of('\\'));
}

// UTF-8 to Windows-1250 through the system's own tables.
std::string To1250(const std::string& utf8) {
  if (utf8.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), &wide[0], n);
  BOOL lost = FALSE;
  int m = WideCharToMultiByte(1250, 0, wide.data(), n, nullptr, 0, nullptr, &lost);
  std::string out(static_cast<size_t>(m), '\0');
  WideCharToMultiByte(1250, 0, wide.data(), n, &out[0], m, nullptr, &lost);
  EXPECT_FALSE(lost) << utf8;
  return out;
}

struct TableText {
  std::string entry;  // "language;section;number;text" in Windows-1250
  int language;
  bool icon;          // section 0 number 2
  std::string text;
};

// The table copied beside the test by the build: its lines, fields split at the first tabs.
std::vector<TableText> ReadTable() {
  std::ifstream in(ExeFolder() + "\\langtest\\texts.txt", std::ios::binary);
  EXPECT_TRUE(in.good());
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<TableText> rows;
  size_t at = 0;
  while (at < all.size()) {
    size_t end = all.find('\n', at);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1), t3 = line.find('\t', t2 + 1);
    TableText row;
    row.language = std::atoi(line.substr(0, t1).c_str());
    std::string section = line.substr(t1 + 1, t2 - t1 - 1), number = line.substr(t2 + 1, t3 - t2 - 1);
    row.icon = section == "0" && number == "2";
    row.text = To1250(line.substr(t3 + 1));
    row.entry = line.substr(0, t1) + ";" + section + ";" + number + ";" + row.text;
    rows.push_back(row);
  }
  return rows;
}

struct Loaded {
  HMODULE module;
  explicit Loaded(HMODULE m) : module(m) {}
  ~Loaded() {
    if (module) FreeLibrary(module);
  }
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;
};

// A string as setup reads it: into 256 characters.
std::string String(HMODULE h, UINT id) {
  char buf[256];
  int n = LoadStringA(h, id, buf, sizeof buf);
  return std::string(buf, static_cast<size_t>(n > 0 ? n : 0));
}

const struct {
  const char* what;
  const char* file;  // under the test's folder
  DWORD flags;       // for LoadLibraryExA
} kLoads[] = {
    {"this machine's library as a program library", "Language.dll", 0},
    {"this machine's library as a data file", "Language.dll", LOAD_LIBRARY_AS_DATAFILE},
    {"the other machine's library as a data file", "langtest\\other\\Language.dll", LOAD_LIBRARY_AS_DATAFILE},
};

TEST(LanguageDll, TheTestRunsUnderTheWindows1250CodePage) { EXPECT_EQ(GetACP(), 1250u); }

TEST(LanguageDll, HoldsEveryEntryOfTheTableInWindows1250) {
  const std::vector<TableText> table = ReadTable();
  ASSERT_GT(table.size(), 200u);
  int languages = 0;
  for (const TableText& t : table) languages = std::max(languages, t.language);
  for (const auto& load : kLoads) {
    SCOPED_TRACE(load.what);
    Loaded lib(LoadLibraryExA((ExeFolder() + "\\" + load.file).c_str(), nullptr, load.flags));
    ASSERT_NE(lib.module, nullptr) << GetLastError();
    EXPECT_EQ(String(lib.module, 1), std::to_string(languages));
    EXPECT_EQ(String(lib.module, 2), std::to_string(table.size()));
    for (size_t k = 0; k < table.size(); ++k) {
      std::string got = String(lib.module, static_cast<UINT>(k + 3));
      EXPECT_EQ(got, table[k].entry) << "entry " << k + 1;
      EXPECT_LT(got.size(), 256u);
    }
    EXPECT_EQ(String(lib.module, static_cast<UINT>(table.size() + 3)), "");
    // The Czech back button, spelled out: "< &Zpět" with ě as 0xEC.
    bool found = false;
    for (size_t k = 0; k < table.size(); ++k)
      found = found || String(lib.module, static_cast<UINT>(k + 3)) == "2;900;2;< &Zp\xECt";
    EXPECT_TRUE(found);
  }
}

TEST(LanguageDll, EveryLanguageIconIsFoundByItsName) {
  const std::vector<TableText> table = ReadTable();
  std::vector<std::string> names;
  for (const TableText& t : table)
    if (t.icon) names.push_back(t.text);
  ASSERT_EQ(names.size(), 2u);
  for (const auto& load : kLoads) {
    SCOPED_TRACE(load.what);
    Loaded lib(LoadLibraryExA((ExeFolder() + "\\" + load.file).c_str(), nullptr, load.flags));
    ASSERT_NE(lib.module, nullptr) << GetLastError();
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      // The system upper-cases the name it is asked for.
      std::string lower = name;
      CharLowerA(&lower[0]);
      for (const std::string& asked : {name, lower}) {
        HRSRC group = FindResourceA(lib.module, asked.c_str(), RT_GROUP_ICON);
        ASSERT_NE(group, nullptr) << asked;
        const void* dir = LockResource(LoadResource(lib.module, group));
        ASSERT_NE(dir, nullptr);
        EXPECT_EQ(SizeofResource(lib.module, group), 6u + 2 * 14);  // two images
        // The image the system picks for a 32 x 32 icon, made into an icon.
        int id = LookupIconIdFromDirectoryEx(static_cast<PBYTE>(const_cast<void*>(dir)), TRUE, 32, 32, 0);
        ASSERT_GT(id, 0);
        HRSRC one = FindResourceA(lib.module, MAKEINTRESOURCEA(id), RT_ICON);
        ASSERT_NE(one, nullptr);
        void* bits = LockResource(LoadResource(lib.module, one));
        HICON icon = CreateIconFromResourceEx(static_cast<PBYTE>(bits), SizeofResource(lib.module, one), TRUE,
                                              0x00030000, 32, 32, 0);
        ASSERT_NE(icon, nullptr);
        ICONINFO info;
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bm;
        ASSERT_TRUE(GetObjectA(info.hbmColor, sizeof bm, &bm));
        EXPECT_EQ(bm.bmWidth, 32);
        EXPECT_EQ(bm.bmHeight, 32);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
        // And the one call that does all of it.
        EXPECT_NE(LoadIconA(lib.module, asked.c_str()), nullptr);
      }
    }
    EXPECT_EQ(FindResourceA(lib.module, "NO SUCH LANGUAGE", RT_GROUP_ICON), nullptr);
  }
}

}  // namespace
