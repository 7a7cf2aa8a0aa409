// Names of file associations and shortcuts, decided before any registry or shell access.
#include <gtest/gtest.h>

#include <string>

#include "setup/system/Associate.h"
#include "setup/system/ShortCut.h"

namespace {

// Leading dots are dropped and inner dots removed; an empty key becomes the bare extension plus
// "_auto_file"; an extension that is empty or only dots, or an empty program, is refused.
TEST(PrepareAssociation, Table) {
  const struct {
    std::string ext, key, prg;
    bool ok;
    std::string expectedExt, expectedKey;
  } cases[] = {
      {".TXT", "", "C:\\App\\View.exe", true, ".TXT", "TXT_auto_file"},
      {"TXT", "", "C:\\App\\View.exe", true, ".TXT", "TXT_auto_file"},
      {"..TXT", "", "C:\\App\\View.exe", true, ".TXT", "TXT_auto_file"},
      {"t.x.t", "", "v.exe", true, ".txt", "txt_auto_file"},
      {"doc", "Parvane.Document", "v.exe", true, ".doc", "Parvane.Document"},
      {"...", "", "v.exe", false, "", ""},
      {"", "", "v.exe", false, "", ""},
      {"txt", "", "", false, ".txt", ""},
  };
  for (const auto& c : cases) {
    TAssociateItem item;
    item.Ext = c.ext;
    item.Key = c.key;
    item.Prg = c.prg;
    EXPECT_EQ(PrepareAssociation(item), c.ok) << c.ext;
    if (!c.ok) continue;
    EXPECT_EQ(item.Ext, c.expectedExt) << c.ext;
    EXPECT_EQ(item.Key, c.expectedKey) << c.ext;
  }
}

// A path with a space is quoted, an already quoted path is kept as it is, and a quoted "%1"
// follows.
TEST(OpenCommandOf, Table) {
  EXPECT_EQ(OpenCommandOf("C:\\App\\View.exe"), "C:\\App\\View.exe \"%1\"");
  EXPECT_EQ(OpenCommandOf("C:\\Program Files\\App\\View.exe"), "\"C:\\Program Files\\App\\View.exe\" \"%1\"");
  EXPECT_EQ(OpenCommandOf("\"C:\\Program Files\\App\\View.exe\""), "\"C:\\Program Files\\App\\View.exe\" \"%1\"");
  EXPECT_EQ(OpenCommandOf("view.exe"), "view.exe \"%1\"");
}

// Only the last extension is dropped, a dot in a folder name is ignored, and a set Name replaces
// the file's name.
TEST(ShortCutPath, Table) {
  TShortCutItem item;
  item.Path = "C:\\Menu";
  item.FileName = "C:\\App\\Tool.exe";
  EXPECT_EQ(ShortCutPath(item), "C:\\Menu\\Tool.lnk");
  item.FileName = "C:\\App\\readme.txt.bak";
  EXPECT_EQ(ShortCutPath(item), "C:\\Menu\\readme.txt.lnk");
  item.FileName = "C:\\App.d\\README";
  EXPECT_EQ(ShortCutPath(item), "C:\\Menu\\README.lnk");
  item.Name = "Read me";
  EXPECT_EQ(ShortCutPath(item), "C:\\Menu\\Read me.lnk");
}

}  // namespace
