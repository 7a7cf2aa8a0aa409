// The header's command: program and parameters, the program's path below the destination
// folder (or as given when absolute), and the kind that decides how it is started.
#include <gtest/gtest.h>

#include <string>

#include "extractor/core/Command.h"

namespace sfx {
namespace {

// The cases show that spaces and tabs between program and parameters are skipped while trailing
// ones stay, that a quoted name ends at its closing quote even with nothing after it, that an
// unterminated quote makes the rest the name, and that an empty command gives two empty strings.
TEST(ExtractorCommand, SplitsProgramAndParameters) {
  const struct {
    const char* command;
    const char* program;
    const char* parameters;
  } cases[] = {
      {"SETUP.EXE", "SETUP.EXE", ""},
      {"setup.exe /q /x", "setup.exe", "/q /x"},
      {"setup.exe \t  -a b ", "setup.exe", "-a b "},
      {"\"my setup.exe\" -x", "my setup.exe", "-x"},
      {"\"my setup.exe\"-x", "my setup.exe", "-x"},
      {"\"unterminated name", "unterminated name", ""},
      {"tab\tparam", "tab", "param"},
      {"\"\" rest", "", "rest"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    char program[kMaxPath];
    const char* rest = SplitCommand(c.command, program);
    // A null result is the refusal of an over-long program, as the next test shows; none of these
    // cases is refused.
    ASSERT_NE(rest, nullptr);
    EXPECT_STREQ(program, c.program);
    EXPECT_STREQ(rest, c.parameters);
  }
}

TEST(ExtractorCommand, RefusesAProgramLongerThanAPath) {
  char program[kMaxPath];
  // kMaxPath - 1 characters plus the terminator just fill the buffer; kMaxPath characters are
  // refused whether followed by parameters or quoted.
  const std::string longest(kMaxPath - 1, 'a');
  EXPECT_NE(SplitCommand(longest.c_str(), program), nullptr);
  EXPECT_EQ(std::string(program), longest);
  const std::string too_long(kMaxPath, 'a');
  EXPECT_EQ(SplitCommand((too_long + " x").c_str(), program), nullptr);
  EXPECT_EQ(SplitCommand(("\"" + too_long + "\"").c_str(), program), nullptr);
}

// A program starting with a backslash or a drive letter and colon is kept as given; any other is
// joined to the folder with one backslash, and none is added after "C:\\".
TEST(ExtractorCommand, ProgramPath) {
  const struct {
    const char* folder;
    const char* program;
    const char* path;
  } cases[] = {
      {"C:\\Temp\\SFX1.tmp", "setup.exe", "C:\\Temp\\SFX1.tmp\\setup.exe"},
      {"C:\\Temp\\SFX1.tmp", "bin\\setup.exe", "C:\\Temp\\SFX1.tmp\\bin\\setup.exe"},
      {"C:\\", "setup.exe", "C:\\setup.exe"},
      {"C:\\Temp", "\\\\server\\share\\setup.exe", "\\\\server\\share\\setup.exe"},
      {"C:\\Temp", "D:\\tools\\run.bat", "D:\\tools\\run.bat"},
      {"C:\\Temp", "D:run.bat", "D:run.bat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    char out[kMaxPath];
    ASSERT_TRUE(CommandPath(c.folder, c.program, out));
    EXPECT_STREQ(out, c.path);
  }
}

TEST(ExtractorCommand, PathTooLongAtTheLimit) {
  // The folder, the program and two more characters may make 260 characters, not 261.
  const std::string folder = "C:\\" + std::string(240, 'f');
  char out[kMaxPath];
  // The folder is 3 + 240 = 243 characters, so fits has 260 - 2 - 243 = 15; the joined path is
  // then 259 characters plus its terminator, and one more 'p' makes 261.
  const std::string fits(260 - 2 - folder.size(), 'p');
  EXPECT_TRUE(CommandPath(folder.c_str(), fits.c_str(), out));
  EXPECT_EQ(std::string(out), folder + "\\" + fits);
  EXPECT_FALSE(CommandPath(folder.c_str(), (fits + "p").c_str(), out));
}

// The last four characters decide, in any case: ".exe", ".bat" and ".com" are programs, ".inf" is
// kInf, and anything else, including strings shorter than four, is a document.
TEST(ExtractorCommand, KindByTheLastFourCharacters) {
  const struct {
    const char* path;
    CommandKind kind;
  } cases[] = {
      {"C:\\t\\SETUP.EXE", CommandKind::kProgram}, {"C:\\t\\setup.exe", CommandKind::kProgram},
      {"C:\\t\\Run.Bat", CommandKind::kProgram},   {"C:\\t\\old.com", CommandKind::kProgram},
      {"C:\\t\\driver.INF", CommandKind::kInf},    {"C:\\t\\readme.txt", CommandKind::kDocument},
      {"C:\\t\\page.html", CommandKind::kDocument}, {"C:\\t\\exe", CommandKind::kDocument},
      {"C:\\t\\setup.exe.txt", CommandKind::kDocument}, {".inf", CommandKind::kInf},
      {"inf", CommandKind::kDocument},             {"", CommandKind::kDocument},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(KindOfCommand(c.path), c.kind);
  }
}

}  // namespace
}  // namespace sfx
