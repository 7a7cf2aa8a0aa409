// The six item lists: loading each record type with its keys and defaults, counts, case,
// Get/Put with bad indexes, the section selection, the required space and the disk sizes
// measured from a package built byte by byte.
#include <gtest/gtest.h>

#include <string>

#include "setup/package/Package.h"
#include "setup/script/IniFile.h"
#include "setup/script/ItemLists.h"
#include "setup/script/Setup.h"
#include "setup_script_fixture.h"

namespace {

// The script text is parsed into a fresh TIniFile that is handed straight to Load.
TIniFile Ini(const std::string& text) {
  TIniFile ini;
  ini.Parse(text);
  return ini;
}

// Load reads the count key, Regs here, then the numbered keys up to that count. Keys above the
// count are ignored, and an item without keys becomes an empty record. Macros such as <AppName>
// are stored unexpanded. ValueDataType keeps only its low 8 bits, so 257 becomes 1.
TEST(RegItems, KeysAndDefaults) {
  TRegItems regs;
  ASSERT_TRUE(regs.Load(Ini("[Register]\n"
                            "Regs=2\n"
                            "Reg1Key=HKEY_LOCAL_MACHINE\\Software\\<AppName>\n"
                            "Reg1ValueName=Path\n"
                            "Reg1ValueData=<InstallDir>\n"
                            "Reg1ValueDataType=257\n"
                            "Reg3Key=ignored, above the count\n"),
                        "Register"));
  ASSERT_EQ(regs.Count(), 2);
  TRegItem r = regs.Get(0);
  EXPECT_EQ(r.Key, "HKEY_LOCAL_MACHINE\\Software\\<AppName>");  // macros kept
  EXPECT_EQ(r.ValueName, "Path");
  EXPECT_EQ(r.ValueData, "<InstallDir>");
  EXPECT_EQ(r.ValueDataType, 1);  // low 8 bits
  r = regs.Get(1);  // no keys: the empty record
  EXPECT_EQ(r.Key, "");
  EXPECT_EQ(r.ValueDataType, 0);
}

// A zero, negative, missing or non-numeric count makes Load return false. The list is emptied even
// so, which is why the record added beforehand is gone.
TEST(RegItems, CountsThatGiveEmptyLists) {
  const char* counts[] = {"Regs=0\n", "Regs=-3\n", "", "Regs=many\n"};
  for (const char* count : counts) {
    TRegItems regs;
    regs.Add(TRegItem{"old", "", "", 0});
    EXPECT_FALSE(regs.Load(Ini(std::string("[Register]\n") + count + "Reg1Key=x\n"), "Register")) << count;
    EXPECT_EQ(regs.Count(), 0) << count;  // emptied even so
  }
}

// Section names and key names both match regardless of letter case.
TEST(ItemLists, KeysInOtherCaseAndSectionInOtherCase) {
  TRegItems regs;
  ASSERT_TRUE(regs.Load(Ini("[register]\nREGS=1\nreg1key=A\nREG1VALUENAME=B\n"), "Register"));
  EXPECT_EQ(regs.Get(0).Key, "A");
  EXPECT_EQ(regs.Get(0).ValueName, "B");
}

// Item numbers match only as written without leading zeros. Item01Name belongs to no item, while
// Item1Name and Item10Name fill items 0 and 9 of ten.
TEST(ItemLists, ItemNumbersWithoutLeadingZerosOnly) {
  TGroupItems groups;
  ASSERT_TRUE(groups.Load(Ini("[G]\nItems=10\nItem01Name=zero-padded\nItem10Name=ten\nItem1Name=one\n"), "G"));
  ASSERT_EQ(groups.Count(), 10);
  EXPECT_EQ(groups.Get(0).Name, "one");
  EXPECT_EQ(groups.Get(9).Name, "ten");
}

// When a key repeats, its first occurrence is used, both for the count (1, not 5) and for an item
// field written in another case.
TEST(ItemLists, FirstOfDuplicateKeysWins) {
  TShortCutItems items;
  ASSERT_TRUE(items.Load(Ini("[S]\nItems=1\nItems=5\nItem1Name=first\nITEM1NAME=second\n"), "S"));
  ASSERT_EQ(items.Count(), 1);
  EXPECT_EQ(items.Get(0).Name, "first");
}

// CmdShow falls back to 1 when it is missing or not a number. Wait is set by 1 but not by TRUE.
TEST(RunItems, CmdShowDefaultsToOne) {
  TRunItems runs;
  ASSERT_TRUE(runs.Load(Ini("[Last Running]\nRuns=3\n"
                            "Run1CmdLine=\"<InstallDir>\\a.exe\" /x\nRun1Wait=1\nRun1Temp=t\n"
                            "Run2CmdShow=3\n"
                            "Run3CmdShow=bad\nRun3Wait=TRUE\n"),
                        "Last Running"));
  ASSERT_EQ(runs.Count(), 3);
  TRunItem r = runs.Get(0);
  // The quotes stay because they enclose only part of the command line.
  EXPECT_EQ(r.CmdLine, "\"<InstallDir>\\a.exe\" /x");  // quotes that do not enclose it all stay
  EXPECT_EQ(r.CmdShow, 1);
  EXPECT_TRUE(r.Wait);
  EXPECT_EQ(r.Temp, "t");
  EXPECT_EQ(runs.Get(1).CmdShow, 3);
  EXPECT_EQ(runs.Get(2).CmdShow, 1);  // malformed: the default
  EXPECT_FALSE(runs.Get(2).Wait);
  // An empty record from a bad index has zeros everywhere.
  EXPECT_EQ(runs.Get(3).CmdShow, 0);
}

// GroupName is read even when the section has no items and falls back to <AppTitle> when absent.
// SetGroupName overrides it, and Clear empties both the name and the items.
TEST(GroupItems, GroupNameAndItems) {
  TGroupItems groups;
  ASSERT_FALSE(groups.Load(Ini("[Program Manager]\n"), "Program Manager"));
  EXPECT_EQ(groups.GroupName(), "<AppTitle>");  // read even without items
  ASSERT_TRUE(groups.Load(Ini("[Program Manager]\nGroupName=My Group\nItems=1\n"
                              "Item1Name=Run me\nItem1Path=<InstallDir>\\a.exe\nItem1Temp=x\n"),
                          "Program Manager"));
  EXPECT_EQ(groups.GroupName(), "My Group");
  TGroupItem g = groups.Get(0);
  EXPECT_EQ(g.Name, "Run me");
  EXPECT_EQ(g.Path, "<InstallDir>\\a.exe");
  EXPECT_EQ(g.Temp, "x");
  groups.SetGroupName("Chosen");
  EXPECT_EQ(groups.GroupName(), "Chosen");
  groups.Clear();
  EXPECT_EQ(groups.GroupName(), "");
  EXPECT_EQ(groups.Count(), 0);
}

// Joining the fields into one string shows that each key landed in its own field and none were
// swapped.
TEST(ShortCutAndAssociateItems, EveryField) {
  TShortCutItems links;
  ASSERT_TRUE(links.Load(Ini("[ShortCuts]\nItems=1\nItem1Name=N\nItem1Path=P\nItem1Arguments=A\n"
                             "Item1FileName=F\nItem1Temp=T\n"),
                         "ShortCuts"));
  TShortCutItem l = links.Get(0);
  EXPECT_EQ(l.Name + l.Path + l.Arguments + l.FileName + l.Temp, "NPAFT");

  TAssociateItems types;
  ASSERT_TRUE(types.Load(Ini("[Associate]\nItems=1\nItem1Ext=txt\nItem1Key=K\nItem1Desc=D\n"
                             "Item1Icon=I\nItem1Prg=P\nItem1Temp=T\n"),
                         "Associate"));
  TAssociateItem a = types.Get(0);
  EXPECT_EQ(a.Ext + a.Key + a.Desc + a.Icon + a.Prg + a.Temp, "txtKDIPT");
}

// Type keeps only its low byte and accepts a 0x prefix here: 0x108 is 264, whose low byte is 8.
// Size and Selected are never read from the script, and DiskSize starts at 0.
TEST(SectionItems, FieldsAndBadIndexes) {
  TSectionItems sections;
  ASSERT_TRUE(sections.Load(Ini("[Sections]\nItems=2\nItem1Name=Main\nItem1szDir=<InstallDir>\n"
                                "Item1InfoLine=Program files\nItem1FilesCount=12\nItem1InstMust=1\n"
                                "Item1InstInit=0\nItem1Type=0x108\nItem1Size=99\nItem1Selected=1\n"),
                            "Sections"));
  ASSERT_EQ(sections.Count(), 2);
  TSectionItem s = sections.Get(0);
  EXPECT_EQ(s.Name, "Main");
  EXPECT_EQ(s.szDir, "<InstallDir>");
  EXPECT_EQ(s.InfoLine, "Program files");
  EXPECT_EQ(s.FilesCount, 12);
  EXPECT_TRUE(s.InstMust);
  EXPECT_FALSE(s.InstInit);
  EXPECT_EQ(s.Type, 8);
  EXPECT_EQ(s.Size, 0);        // never read from the script
  EXPECT_FALSE(s.Selected);    // never read from the script
  EXPECT_EQ(s.DiskSize, 0);

  // For an index outside 0..Count-1, Get overwrites the caller's record with an empty one, and Put
  // refuses the index by returning false without changing the count.
  for (int32_t bad : {-1, 2, INT32_MIN, INT32_MAX}) {
    TSectionItem filled;
    filled.Name = "stale";
    filled.Type = 4;
    sections.Get(bad, filled);
    EXPECT_EQ(filled.Name, "") << bad;
    EXPECT_EQ(filled.Type, 0) << bad;
    EXPECT_FALSE(sections.Put(bad, s)) << bad;
  }
  EXPECT_EQ(sections.Count(), 2);

  // Put replaces only the record at its own index.
  s.Name = "Changed";
  EXPECT_TRUE(sections.Put(1, s));
  EXPECT_EQ(sections.Get(1).Name, "Changed");
  EXPECT_EQ(sections.Get(0).Name, "Main");
}

// The list keeps its own copies, so changing the caller's record after Add, or the record Get
// returned, leaves the stored one unchanged.
TEST(ItemLists, AddAndGetAreCopies) {
  TSectionItems sections;
  TSectionItem s;
  s.Name = "A";
  sections.Add(s);
  s.Name = "B";  // the caller's record changes, the stored one does not
  EXPECT_EQ(sections.Get(0).Name, "A");
  TSectionItem out = sections.Get(0);
  out.Name = "C";
  EXPECT_EQ(sections.Get(0).Name, "A");
}

// A count above the items present is cut to the highest numbered item that exists, 3 here, but
// never above kMaxListItems. So a key numbered 2000000000 yields exactly kMaxListItems records,
// and a bare count of 65535 is kept.
TEST(ItemLists, AbsurdCountsAreBounded) {
  TRegItems regs;
  ASSERT_TRUE(regs.Load(Ini("[R]\nRegs=2000000000\nReg1Key=a\nReg3Key=c\n"), "R"));
  EXPECT_EQ(regs.Count(), 3);  // up to the last numbered item
  EXPECT_EQ(regs.Get(2).Key, "c");
  ASSERT_TRUE(regs.Load(Ini("[R]\nRegs=2000000000\nReg2000000000Key=far\n"), "R"));
  EXPECT_EQ(regs.Count(), kMaxListItems);
  // Up to the bound a count is taken as it is.
  ASSERT_TRUE(regs.Load(Ini("[R]\nRegs=65535\n"), "R"));
  EXPECT_EQ(regs.Count(), 65535);
}

// Scripts the fuzzer found slow while counts were taken without bound: each loads, with
// the counts capped or as written.
TEST(ItemLists, FuzzFoundLargeCounts) {
  struct Case {
    std::string script;
    int32_t expected;
  };
  // The explicit lengths keep the embedded zero bytes as part of each script.
  const Case cases[] = {
      {std::string("Sections\x0A" "[Se\x5C" "tion\x0D\x0A" "Color1R=$ff\x0D\x0A" "[Dialogs]\x0D\x0A" "S\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x93\xD5" "b\xD3\x1B" "V\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF" "ITEM70000PATHype=1\x0D\x0A" "[Sections]\x0D\x0A" "Items=99999\x0A" "Item70000Name=x\x0A", 178),
       kMaxListItems},
      {std::string("Sections\x0A" "[Sections]\x0A" "Items=00060000\x0A" "It\x00\x00" "t\x0A" "[Se\x5C" "t0on00Name=ps]0I\x0A" "Item\xFF" "7\x0A" "0tem\xFF" "00Name", 80),
       60000},
      {std::string("Sections\x0A" "[ip_Typ=e1\x0D" ";\x0A" "[Sectionw]\x0D\xD1\x0A" "Items3Sections\x0A" "[Sections]\x0A" "=Itm99es999999\x0A" "Iw]\x0D\x0A" "Items=49999\x0A" "Itetions]\x0A" "ame=x\x0A\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 140),
       49999},
  };
  // Load's result is not checked; the test asserts the capped or written count and that the record
  // at the last index reads back with an empty Name.
  for (const Case& c : cases) {
    TSectionItems sections;
    sections.Load(Ini(c.script), "Sections");
    EXPECT_EQ(sections.Count(), c.expected);
    EXPECT_EQ(sections.Get(sections.Count() - 1).Name, "");
  }
}

// For a missing script LoadSetup returns false and leaves the lists as they were. With a script
// but no package it still returns false, yet the lists are read, and the script's record replaces
// the kept one.
TEST(ItemLists, LoadFromPath) {
  fixture::TempDir dir;
  TSetup setup;
  // This is a reference, so the checks see the very list that LoadSetup fills.
  TRunItems& runs = setup.Runs;
  runs.Add(TRunItem{"kept", 1, false, ""});
  EXPECT_FALSE(setup.LoadSetup(dir.File("missing.iss"), dir.File("none.pak")));
  EXPECT_EQ(runs.Count(), 1);  // a missing script leaves the list as it was
  fixture::WriteBytes(dir.File("s.iss"), "[Last Running]\r\nRuns=1\r\nRun1CmdLine=x\r\n");
  // Without a package nothing is checked, but the lists are read.
  EXPECT_FALSE(setup.LoadSetup(dir.File("s.iss"), dir.File("none.pak")));
  ASSERT_EQ(runs.Count(), 1);
  EXPECT_EQ(runs.Get(0).CmdLine, "x");
}

// Sections for the selection: (type, InstMust, InstInit).
void FillSelectionFixture(TSectionItems& list) {
  // Only the fields that SelectSections and RequiredSpace read are set.
  auto add = [&list](uint8_t type, bool must, bool init, int32_t disk) {
    TSectionItem s;
    s.Type = type;
    s.InstMust = must;
    s.InstInit = init;
    s.DiskSize = disk;
    list.Add(s);
  };
  add(0, true, false, 1000);   // 0 required
  add(0, false, true, 200);    // 1 chosen
  add(0, false, false, 30);    // 2 neither
  add(8, true, true, 4);       // 3 database engine
  add(4, false, false, 5000);  // 4 uninstaller files
  add(16, true, false, 60000); // 5 required text files
}

// In this table, type 0 selects every section, type 1 those with InstMust, type 2 those with
// InstMust or InstInit, and type 3 only the database engine. The type-8 section is selected only
// when bde is set. custom gives type 2 the same selection as type 0, and type 255 selects nothing.
TEST(SectionItems, SelectSections) {
  struct Case {
    uint8_t setupType;
    bool bde, custom;
    const char* expected;  // Selected of sections 0..5
  };
  const Case cases[] = {
      {0, false, false, "111011"}, {0, true, false, "111111"},  {1, false, false, "100001"},
      {1, true, false, "100101"},  {2, false, false, "110001"}, {2, false, true, "111011"},
      {2, true, true, "111111"},   {3, true, false, "000100"},  {3, false, true, "000000"},
      {255, false, false, "000000"},
  };
  for (const Case& c : cases) {
    TSectionItems list;
    FillSelectionFixture(list);
    // A stale selection is recomputed, not kept.
    for (int32_t i = 0; i < list.Count(); ++i) {
      TSectionItem s = list.Get(i);
      s.Selected = true;
      list.Put(i, s);
    }
    list.SelectSections(c.setupType, c.bde, c.custom);
    std::string got;
    for (int32_t i = 0; i < list.Count(); ++i) got += list.Get(i).Selected ? '1' : '0';
    EXPECT_EQ(got, c.expected) << "type " << int(c.setupType) << " bde " << c.bde << " custom " << c.custom;
  }
}

// RequiredSpace adds the DiskSize of each selected section to a fixed 64, so with nothing selected
// or an empty list it is 64. Type 1 with bde selects sections 0, 3 and 5, giving 1000 + 4 + 60000
// + 64.
TEST(SectionItems, RequiredSpace) {
  TSectionItems list;
  FillSelectionFixture(list);
  list.SelectSections(3, false, false);
  EXPECT_EQ(list.RequiredSpace(), 64);  // nothing selected
  list.SelectSections(1, true, false);
  EXPECT_EQ(list.RequiredSpace(), 1000 + 4 + 60000 + 64);
  TSectionItems empty;
  EXPECT_EQ(empty.RequiredSpace(), 64);
  // A signed 32-bit sum: it wraps rather than trapping.
  TSectionItems huge;
  TSectionItem s;
  s.Selected = true;
  s.DiskSize = INT32_MAX;
  huge.Add(s);
  // INT32_MAX plus 64 wraps round to INT32_MIN + 63.
  EXPECT_EQ(huge.RequiredSpace(), INT32_MIN + 63);
}

// This holds the drive root that the geometry callback was last asked about.
std::string measuredRoot;

// The geometry reports 8 sectors of 512 bytes, which makes 4096-byte clusters.
bool Geometry4K(const std::string& root, uint32_t& sectorsPerCluster, uint32_t& bytesPerSector) {
  measuredRoot = root;
  sectorsPerCluster = 8;
  bytesPerSector = 512;
  return true;
}

// UpdateDiskSizes reads each package section's file sizes and rounds every file up to whole
// clusters. Section 0's files of 1 and 4097 bytes take one and two clusters, 4096 + 8192; the
// empty section gives 0, and a file of exactly 4096 bytes takes one cluster. Package sections
// match list items by position.
TEST(SectionItems, UpdateDiskSizesOnTheDriveOfInstallDir) {
  fixture::TempDir dir;
  fixture::PakBuilder pak;
  // Each entry gives the file count, type, InstMust, InstInit and file sizes.
  pak.sections = {{2, 0, 1, 0, {1, 4097}}, {0, 8, 0, 0, {}}, {1, 0, 0, 1, {4096}}};
  const std::string package = dir.File("setup.pak");
  fixture::WriteBytes(package, pak.Build());

  TSectionItems list;
  for (int i = 0; i < 3; ++i) {
    TSectionItem s;
    s.Name = "S" + std::to_string(i);
    list.Add(s);
  }
  // The callback gets the drive root taken from the install folder, "D:\\" from
  // "D:\\Apps\\Example".
  list.UpdateDiskSizes(package, "D:\\Apps\\Example", &Geometry4K);

  EXPECT_EQ(measuredRoot, "D:\\");
  EXPECT_EQ(list.Get(0).DiskSize, 4096 + 8192);
  EXPECT_EQ(list.Get(1).DiskSize, 0);
  EXPECT_EQ(list.Get(2).DiskSize, 4096);
  EXPECT_EQ(list.Get(2).Name, "S2");  // only DiskSize changes
}

}  // namespace
