// The portable pieces of the file installation: folder chains, aside and backup names,
// version numbers, translation names, size texts, the log's date/time texts and the
// line handling of text sections.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "setup/base/Error.h"
#include "setup/install/Install.h"

namespace {

// Each step is one more folder below the root, outermost first. The root itself, a drive like "C:"
// or "C:\" or a share like "\\server\share", is never a step, and a trailing or doubled backslash
// adds no empty step. A path rooted without a drive, or a relative one, starts with its first
// folder.
TEST(FolderChain, StepsOutermostFirstWithoutTheRoot) {
  struct Case {
    std::string folder;
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {"C:\\Prog\\App\\", {"C:\\Prog", "C:\\Prog\\App"}},
      {"C:\\Prog\\App", {"C:\\Prog", "C:\\Prog\\App"}},
      {"C:\\A", {"C:\\A"}},
      {"C:\\", {}},
      {"C:", {}},
      {"", {}},
      {"C:\\A\\\\B", {"C:\\A", "C:\\A\\B"}},
      {"\\\\server\\share\\Dir\\Sub", {"\\\\server\\share\\Dir", "\\\\server\\share\\Dir\\Sub"}},
      {"\\\\server\\share", {}},
      {"\\Top\\Sub", {"\\Top", "\\Top\\Sub"}},
      {"Rel\\Sub", {"Rel", "Rel\\Sub"}},
  };
  for (const Case& c : cases) EXPECT_EQ(FolderChainSteps(c.folder), c.steps) << c.folder;
}

// An aside name prefixes "IVI", plus the index when it is not 0, then '_'. The staging name
// prefixes "~IVI_". Backup index 0 keeps the plain name, and index n prefixes "BU<n>_".
TEST(Names, AsideAndBackup) {
  EXPECT_EQ(AsideName("C:\\P", "a.dll", 0), "C:\\P\\IVI_a.dll");
  EXPECT_EQ(AsideName("C:\\P", "a.dll", 2), "C:\\P\\IVI2_a.dll");
  EXPECT_EQ(StagingName("C:\\P", "a.dll"), "C:\\P\\~IVI_a.dll");
  EXPECT_EQ(BackupName("C:\\P\\BackUp", "a.dll", 0), "C:\\P\\BackUp\\a.dll");
  EXPECT_EQ(BackupName("C:\\P\\BackUp", "a.dll", 1), "C:\\P\\BackUp\\BU1_a.dll");
  EXPECT_EQ(BackupName("C:\\P\\BackUp", "a.dll", 12), "C:\\P\\BackUp\\BU12_a.dll");
}

// Only '.' and ',' separate the four numbers, and any other non-digit is skipped inside a field.
// So "2.1 (build 7)" reads its second field as the digits 1 and 7, giving 17, and "-5" loses its
// sign. An empty field, a field that overflows int32 and any missing field give 0, and a fifth
// field is ignored.
TEST(Version, ParseNumbers) {
  struct Case {
    std::string text;
    int32_t n[4];
  };
  const Case cases[] = {
      {"4, 0, 950, 1", {4, 0, 950, 1}},
      {"1.2", {1, 2, 0, 0}},
      {"2.1 (build 7)", {2, 17, 0, 0}},
      {"", {0, 0, 0, 0}},
      {"1.2.3.4.5", {1, 2, 3, 4}},
      {"1..3", {1, 0, 3, 0}},
      {"99999999999.1", {0, 1, 0, 0}},   // overflows 32 bits
      {"2147483647.2147483648", {2147483647, 0, 0, 0}},
      {"-5.3", {5, 3, 0, 0}},            // the sign is not a digit and is dropped
      {"v10,20", {10, 20, 0, 0}},
  };
  for (const Case& c : cases) {
    // Preset to -1 so the check also proves that all four slots are written.
    int32_t n[4] = {-1, -1, -1, -1};
    ParseVersionNumbers(c.text, n);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(n[i], c.n[i]) << c.text << " #" << i;
  }
}

// Numbers are compared from the first onward as signed values, so {1,0,0,0} beats {-1,0,0,0}, and
// equal versions are not greater.
TEST(Version, CompareFromTheFirstNumber) {
  const int32_t v2000[4] = {2, 0, 0, 0}, v1999[4] = {1, 9, 9, 9}, v1000[4] = {1, 0, 0, 0};
  const int32_t neg[4] = {-1, 0, 0, 0};
  EXPECT_TRUE(VersionGreater(v2000, v1999));
  EXPECT_FALSE(VersionGreater(v1999, v2000));
  EXPECT_FALSE(VersionGreater(v1000, v1000));
  EXPECT_TRUE(VersionGreater(v1000, neg));  // signed comparison
}

// The four bytes are read as two little-endian 16-bit numbers, each printed as four upper-case hex
// digits. Bytes 09 04 E4 04 give 0409 and 04E4, hence "040904E4". Fewer than four bytes give an
// empty name.
TEST(Version, TranslationName) {
  EXPECT_EQ(TranslationName(std::string("\x09\x04\xE4\x04", 4)), "040904E4");
  EXPECT_EQ(TranslationName(std::string("\x05\x04\xE2\x04", 4)), "040504E2");
  EXPECT_EQ(TranslationName(std::string(4, '\0')), "00000000");
  EXPECT_EQ(TranslationName("\x09\x04"), "");
  EXPECT_EQ(TranslationName(""), "");
}

// Values up to 1024 print as whole bytes with thousands separators. Above that, or when inKB says
// the value is already in KB, the figure is in KB with one decimal, and ties round to the even
// tenth. Negative values print as 0. For INT64_MAX the quotient is 2^53 minus 1/1024, which prints
// as 2^53.
TEST(SizeText, Formats) {
  struct Case {
    int64_t value;
    bool inKB;
    std::string text;
  };
  const Case cases[] = {
      {0, false, "0 B"},
      {-1, true, "0 KB"},
      {-5, false, "0 B"},
      {1, false, "1 B"},
      {1024, false, "1,024 B"},
      {1025, false, "1.0 KB"},
      {1536, false, "1.5 KB"},
      {1048576, false, "1,024.0 KB"},
      {1024 + 256, false, "1.2 KB"},   // 1.25: ties go to the even tenth
      {1024 + 768, false, "1.8 KB"},   // 1.75: ties go to the even tenth
      {2047, false, "2.0 KB"},         // 1.999 rounds up into the next whole
      {5, true, "5.0 KB"},
      {1234567, true, "1,234,567.0 KB"},
      {INT64_MAX, false, "9,007,199,254,740,992.0 KB"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatSizeText(c.value, c.inKB, ',', '.'), c.text) << c.value;
  // Both separators are parameters: here a 0xA0 byte groups thousands and ',' marks the decimal.
  EXPECT_EQ(FormatSizeText(1536, false, '\xA0', ','), "1,5 KB");
  EXPECT_EQ(FormatSizeText(1048576, false, '\xA0', ','), "1\xA0" "024,0 KB");
}

// Day.month.year and hour:minute:second, with no number padded.
TEST(LogTexts, NoLeadingZeros) {
  TStartTime t;
  t.Year = 2001;
  t.Month = 3;
  t.Day = 1;
  t.Hour = 9;
  t.Minute = 5;
  t.Second = 0;
  EXPECT_EQ(DateTextOf(t), "1.3.2001");
  EXPECT_EQ(TimeTextOf(t), "9:5:0");
}

// CR LF, LF and a lone CR each end a line. A line end at the very end adds no empty line, and
// empty text gives no lines.
TEST(TextSection, SplitLines) {
  EXPECT_EQ(SplitLines(""), std::vector<std::string>{});
  EXPECT_EQ(SplitLines("a"), std::vector<std::string>{"a"});
  EXPECT_EQ(SplitLines("a\r\n"), std::vector<std::string>{"a"});
  EXPECT_EQ(SplitLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitLines("\r\n\r\n"), (std::vector<std::string>{"", ""}));
}

// Binary mode keeps CR bytes, so the check sees exactly the line ends that were written.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Every line passes through the expander, the one ending in CR LF included. The file is rewritten
// with CR LF after each line, the last one too.
TEST(TextSection, ExpandsEveryLineAndSavesWithCrLf) {
  const std::string path = testing::TempDir() + "install_text_expand.txt";
  WriteAll(path, "dir=<InstallDir>\nkeep\r\nlast=<InstallDir>");
  auto expand = [](const std::string& s) {
    std::string out = s;
    const std::string name = "<InstallDir>";
    // Replaces every occurrence; searching again from the start ends because the replacement never
    // contains the name.
    for (size_t p; (p = out.find(name)) != std::string::npos;) out.replace(p, name.size(), "C:\\Prog");
    return out;
  };
  EXPECT_TRUE(ExpandTextFile(path, expand));
  EXPECT_EQ(ReadAll(path), "dir=C:\\Prog\r\nkeep\r\nlast=C:\\Prog\r\n");
  std::remove(path.c_str());
}

// An empty file has no lines to expand, so the call returns false and leaves the file as it was.
// Once the file is removed, the same call throws TSetupError.
TEST(TextSection, EmptyFileUntouchedMissingFileIsAnError) {
  const std::string path = testing::TempDir() + "install_text_empty.txt";
  WriteAll(path, "");
  EXPECT_FALSE(ExpandTextFile(path, nullptr));
  EXPECT_EQ(ReadAll(path), "");
  std::remove(path.c_str());
  EXPECT_THROW(ExpandTextFile(path, nullptr), TSetupError);
}

}  // namespace
