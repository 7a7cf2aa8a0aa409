// Package manifests: the statements, defaults and every error with its line number.
#include <gtest/gtest.h>

#include "tools/parvane/Manifest.h"

namespace {

using namespace parvane;

// One manifest uses every statement. A '#' starts a comment even after a statement, and a quoted
// word keeps its spaces. A relative path is joined to the base "/base", while an absolute Windows
// path is kept as written. The stored name is the last part of the path unless "as" names it.
// Section settings may come in any order, and must and init stay false unless set. An empty text
// gives a version whose first part is 2 and no sections.
TEST(PakManifest, StatementsAndDefaults) {
  Manifest m;
  const ToolStatus s = ParseManifest(
      "# sample\nversion 2.1.0\nshort CZE\nlong \"Demo 1.0\"\n\n"
      "section type=0 must=1 init=1   # program\n  file bin/app.exe\n  file \"docs/read me.txt\" as ReadMe.txt\n"
      "section type=4\nsection init=1 type=16\n file C:\\abs\\x.ini\n",
      "m", "/base", m);
  ASSERT_TRUE(s.ok) << s.message;
  EXPECT_EQ(m.version[1], 1);
  EXPECT_EQ(m.short_text, "CZE");
  EXPECT_EQ(m.long_text, "Demo 1.0");
  ASSERT_EQ(m.sections.size(), 3u);
  EXPECT_TRUE(m.sections[0].inst_must);
  ASSERT_EQ(m.sections[0].files.size(), 2u);
  EXPECT_EQ(m.sections[0].files[0].source, "/base/bin/app.exe");
  EXPECT_EQ(m.sections[0].files[0].stored_name, "app.exe");
  EXPECT_EQ(m.sections[0].files[1].stored_name, "ReadMe.txt");
  EXPECT_EQ(m.sections[1].type, 4);
  EXPECT_FALSE(m.sections[1].inst_must);
  EXPECT_FALSE(m.sections[1].inst_init);
  EXPECT_TRUE(m.sections[2].inst_init);
  EXPECT_EQ(m.sections[2].files[0].source, "C:\\abs\\x.ini");
  EXPECT_EQ(m.sections[2].files[0].stored_name, "x.ini");
  Manifest defaults;
  ASSERT_TRUE(ParseManifest("", "m", "", defaults).ok);
  EXPECT_EQ(defaults.version[0], 2);
  EXPECT_TRUE(defaults.sections.empty());
}

// Each case must fail, and its message must contain the listed fragment; the rest of the message
// is not checked. A stored name must be a plain file name. A duplicate within a section is found
// without regard to case and is reported with the line of the first use.
TEST(PakManifest, Errors) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"file a.txt\n", "m:1: a file must follow a section"},
      {"section\nfile a.txt as ..\n", "m:2: stored name '..' is not a plain"},
      {"section\nfile a.txt as sub\\a.txt\n", "not a plain file name"},
      {"section\nfile a.txt as \"\"\n", "not a plain file name"},
      {"section\nfile dir/\n", "not a plain file name"},
      {"section\nfile a.txt b\n", "use: file PATH [as NAME]"},
      {"section type=256\n", "unknown section setting 'type=256'"},
      {"section must=2\n", "unknown section setting"},
      {"section colour=red\n", "unknown section setting"},
      {"version 2.0\n", "version must be"},
      {"version 2.0.300\n", "version must be"},
      {"short ABCD\n", "longer than 3"},
      {"long 01234567890\n", "longer than 10"},
      {"section\nfile \"a.txt\n", "m:2: a quoted word is not closed"},
      {"copy a b\n", "unknown statement 'copy'"},
      {"section\nfile a/x.txt\nfile b/X.TXT\n", "m:3: stored name 'X.TXT' is already used in this section (line 2)"},
  };
  for (const auto& c : cases) {
    Manifest m;
    const ToolStatus s = ParseManifest(c.text, "m", "", m);
    EXPECT_FALSE(s.ok) << c.text;
    EXPECT_NE(s.message.find(c.message), std::string::npos) << c.text << " -> " << s.message;
  }
}

// The same Manifest object is reused across the calls. Up to 255 sections are accepted, and the
// 256th is refused. One section may hold 65535 files; the next one is refused with the limit in
// the message. Every file gets its own "as" name, because the same path f would otherwise give a
// duplicate stored name.
TEST(PakManifest, CountLimits) {
  std::string text;
  for (int i = 0; i < 255; ++i) text += "section\n";
  Manifest m;
  EXPECT_TRUE(ParseManifest(text, "m", "", m).ok);
  EXPECT_FALSE(ParseManifest(text + "section\n", "m", "", m).ok);

  std::string files = "section\n";
  for (int i = 0; i < 65535; ++i) files += "file f as f" + std::to_string(i) + "\n";
  EXPECT_TRUE(ParseManifest(files, "m", "", m).ok);
  const ToolStatus s = ParseManifest(files + "file f as last\n", "m", "", m);
  EXPECT_FALSE(s.ok);
  EXPECT_NE(s.message.find("65535"), std::string::npos);
}

// A manifest that cannot be opened fails with "cannot open". It is not read as an empty text,
// which would succeed.
TEST(PakManifest, MissingManifest) {
  Manifest m;
  const ToolStatus s = LoadManifest("/nonexistent/manifest.txt", m);
  EXPECT_FALSE(s.ok);
  EXPECT_NE(s.message.find("cannot open"), std::string::npos);
}

}  // namespace
