// The wizard's custom page without a window: which sections the check list offers and how
// its items map to them, grey items for required sections that stay grey, the figures
// below the list, the summary of page 120 and the choices the wizard stores.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/script/Macros.h"
#include "setup/script/Setup.h"
#include "setup/ui/Wizard.h"

namespace {

// One section as a test declares it; AddSections copies each field into the TSectionItem of the
// same meaning.
struct SectionSpec {
  const char* name;
  uint8_t type;
  bool must, init;
  int32_t size, diskSize;
  const char* info;
};

// Sections are added in the order given, so the n-th spec becomes section index n, which every
// index the tests expect relies on.
void AddSections(TSetup& setup, std::initializer_list<SectionSpec> specs) {
  for (const SectionSpec& s : specs) {
    TSectionItem item;
    item.Name = s.name;
    item.Type = s.type;
    item.InstMust = s.must;
    item.InstInit = s.init;
    item.Size = s.size;
    item.DiskSize = s.diskSize;
    item.InfoLine = s.info;
    setup.Sections.Add(item);
  }
}

// The lambda from Make captures this, so an Env must outlive each TWizardEnv made from it. A
// change to free between calls shows in the next DiskFreeSpace answer, and freeAsked records every
// path asked for.
struct Env {
  int64_t free = 1000000;
  std::vector<std::string> freeAsked;
  TWizardEnv Make(bool bdePresent = false) {
    TWizardEnv env;
    env.BDEPresent = bdePresent;
    env.DiskFreeSpace = [this](const std::string& path) {
      freeAsked.push_back(path);
      return free;
    };
    // Negative sizes print as "0 B", which is how an unknown free space of -1 becomes the FreeText
    // "0 B" further down.
    env.SizeText = [](int64_t v) { return v < 0 ? std::string("0 B") : std::to_string(v) + " B"; };
    // A text prints as "section.number", so each summary line shows which text it asked for:
    // GetText(120, 3) gives "120.3".
    env.GetText = [](int32_t s, int32_t n) { return std::to_string(s) + "." + std::to_string(n); };
    return env;
  }
};

class WizardSections : public ::testing::Test {
 protected:
  void SetUp() override {
    setup.Macros.Set(TMacro::InstallDir, "D:\\Program Files\\Example");
    setup.Macros.Set(TMacro::BDEInstallDir, "D:\\Engine");
    // The disk sizes are distinct powers of two, so any expected total shows exactly which
    // sections were counted. Indices run from Program 0 to Extras 5. Uninstall and Engine carry
    // the special types that keep them off the check list.
    AddSections(setup, {
        {"Program", 0, true, true, 500, 512, "The program"},
        {"Help", 0, false, true, 100, 1024, "Help files"},
        {"Samples", 16, false, false, 50, 2048, "Samples"},
        {"Uninstall", kSectionUninstall, false, false, 10, 4096, "hidden"},
        {"Engine", kSectionDatabase, false, false, 70, 8192, "Database engine"},
        {"Extras", 0, true, false, 30, 16384, "Extras"},
    });
  }
  TSetup setup;
  Env env;
};

std::vector<std::string> Names(const std::vector<TCheckItem>& items) {
  std::vector<std::string> names;
  for (const TCheckItem& i : items) names.push_back(i.Name);
  return names;
}

TEST_F(WizardSections, TheCheckListOffersTheChoosableSectionsWithTheirMarks) {
  TWizardModel model(setup, env.Make());
  model.SetupType = 2;
  std::string required;
  const std::vector<TCheckItem> items = model.FillCheckList(required);
  // Uninstall and Engine are left out, so items 0 to 3 map to sections 0, 1, 2 and 5, in section
  // order.
  EXPECT_EQ(Names(items), (std::vector<std::string>{"Program", "Help", "Samples", "Extras"}));
  // Marks follow the flags: a required section shows Grayed, one installed by default shows
  // Checked, and the rest show Unchecked.
  const std::vector<TItemMark> marks = {TItemMark::Grayed, TItemMark::Checked,
                                        TItemMark::Unchecked, TItemMark::Grayed};
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].Mark, marks[i]) << i;
  const std::vector<int32_t> sections = {0, 1, 2, 5};
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].Section, sections[i]);
    EXPECT_EQ(model.SectionOfItem(static_cast<int>(i)), sections[i]);
  }
  // Past the last item or below zero, the mapping answers -1.
  EXPECT_EQ(model.SectionOfItem(4), -1);
  EXPECT_EQ(model.SectionOfItem(-1), -1);
  // The whole custom list is counted here, the engine only with its check box.
  EXPECT_EQ(required, std::to_string(512 + 1024 + 2048 + 4096 + 16384 + 64) + " B");

  // With InstallBDE set, a refill adds the engine's 8192 to the same total.
  model.InstallBDE = true;
  model.FillCheckList(required);
  EXPECT_EQ(required, std::to_string(512 + 1024 + 2048 + 4096 + 8192 + 16384 + 64) + " B");
}

TEST_F(WizardSections, AGreyItemStaysGreyAndItsSectionIsInstalledAnyway) {
  TWizardModel model(setup, env.Make());
  model.SetupType = 2;
  std::string required;
  model.FillCheckList(required);
  struct Case {
    int item;
    TItemMark clicked, shown;
    bool instInit;
  } cases[] = {
      {0, TItemMark::Checked, TItemMark::Grayed, false},  // a grey item counts as unchecked
      {1, TItemMark::Unchecked, TItemMark::Unchecked, false},
      {2, TItemMark::Checked, TItemMark::Checked, true},
      {3, TItemMark::Unchecked, TItemMark::Grayed, false},
  };
  // Clicks are applied in order. A grey item shows Grayed whatever was clicked, and InstInit
  // follows the shown mark, so only item 2 (Samples) ends up true.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(model.ClickCheck(c.item, c.clicked), c.shown);
    EXPECT_EQ(model.Choices().Sections[static_cast<size_t>(model.SectionOfItem(c.item))].InstInit,
              c.instInit);
  }
  const TChoices choices = model.Choices();  // selected as the copy takes them
  // Selected is required or chosen. Program and Extras are required, Samples was checked and Help
  // unchecked, while Uninstall and Engine stay off.
  const std::vector<bool> selected = {true, false, true, false, false, true};
  ASSERT_EQ(choices.Sections.size(), selected.size());
  for (size_t i = 0; i < selected.size(); ++i) EXPECT_EQ(choices.Sections[i].Selected, selected[i]) << i;
  // The script's own sections keep Selected false, because the choices are held apart from setup.
  for (int i = 0; i < setup.Sections.Count(); ++i) EXPECT_FALSE(setup.Sections.Get(i).Selected) << i;
  // An item outside the list changes nothing.
  EXPECT_EQ(model.ClickCheck(9, TItemMark::Checked), TItemMark::Checked);
}

TEST_F(WizardSections, TheFiguresFollowTheFocusedItemAndTheChoices) {
  TWizardModel model(setup, env.Make());
  model.SetupType = 2;
  std::string required;
  model.FillCheckList(required);

  // The size text comes from Size (100), not DiskSize, and the free space is asked for the
  // InstallDir macro's folder.
  TSectionInfo info = model.ShowSectionInfo(1);
  EXPECT_EQ(info.InfoLine, "Help files");
  EXPECT_EQ(info.SizeText, "100 B");
  EXPECT_EQ(info.FreeText, "1000000 B");
  EXPECT_EQ(env.freeAsked.back(), "D:\\Program Files\\Example");
  // Required now: chosen (Program, Help) and required (Extras) sections only.
  EXPECT_EQ(info.RequiredText, std::to_string(512 + 1024 + 16384 + 64) + " B");
  EXPECT_FALSE(info.RequiredRed);

  // RequiredRed is set when free space is below the required 17984. 17984 is just enough, 17983 is
  // one byte short, and -1 counts as short.
  struct Case {
    const char* name;
    int64_t free;
    bool red;
  } cases[] = {
      {"exactly enough", 512 + 1024 + 16384 + 64, false},
      {"one byte short", 512 + 1024 + 16384 + 63, true},
      {"free space unknown", -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    env.free = c.free;
    info = model.ShowSectionInfo(0);
    EXPECT_EQ(info.RequiredRed, c.red);
    EXPECT_EQ(info.InfoLine, "The program");
  }
  // After the last case free is -1, which SizeText prints as "0 B".
  EXPECT_EQ(info.FreeText, "0 B");

  info = model.ShowSectionInfo(-1);  // an empty list
  EXPECT_EQ(info.InfoLine, "");
  EXPECT_EQ(info.SizeText, "");
}

// The 300 sections are cut at kMaxCheckItems items, here 256. S255 is the last item and item 256
// maps to -1.
TEST_F(WizardSections, AtMost256ItemsAreMapped) {
  TSetup many;
  for (int i = 0; i < 300; ++i) {
    TSectionItem item;
    item.Name = "S" + std::to_string(i);
    many.Sections.Add(item);
  }
  TWizardModel model(many, env.Make());
  model.SetupType = 2;
  std::string required;
  const std::vector<TCheckItem> items = model.FillCheckList(required);
  ASSERT_EQ(items.size(), kMaxCheckItems);
  EXPECT_EQ(items.back().Name, "S255");
  EXPECT_EQ(model.SectionOfItem(255), 255);
  EXPECT_EQ(model.SectionOfItem(256), -1);
}

// Since GetText prints ids, setup type t picks the texts 90.(2+2t) and 90.(3+2t); for example type
// 1 gives "90.4 : 90.5". The engine folder line, from the BDEInstallDir macro, appears only with
// InstallBDE.
TEST_F(WizardSections, TheSummaryNamesTheSetupTypeAndTheFolders) {
  struct Case {
    uint8_t type;
    bool engine;
    std::vector<std::string> lines;
  } cases[] = {
      {0, false, {"", "120.3", "     90.2 : 90.3", "", "120.4",
                  "     120.5 : D:\\Program Files\\Example", ""}},
      {1, false, {"", "120.3", "     90.4 : 90.5", "", "120.4",
                  "     120.5 : D:\\Program Files\\Example", ""}},
      {2, true, {"", "120.3", "     90.6 : 90.7", "", "120.4",
                 "     120.5 : D:\\Program Files\\Example", "     120.6 : D:\\Engine", ""}},
  };
  for (const Case& c : cases) {
    // The type is cast to int so the trace prints a number rather than a character.
    SCOPED_TRACE(int(c.type));
    TWizardModel model(setup, env.Make());
    model.SetupType = c.type;
    model.InstallBDE = c.engine;
    EXPECT_EQ(model.SummaryLines(), c.lines);
  }
}

TEST_F(WizardSections, ChoicesReachTheRecordAndTheRunsExpander) {
  TWizardModel model(setup, env.Make());
  // ChooseSetupType turns the custom page on for type 2 and off for type 1, in the model's own
  // page switches only.
  model.ChooseSetupType(2);
  EXPECT_TRUE(model.Pages()[kPageCustomSetup]);
  model.ChooseSetupType(1);
  EXPECT_FALSE(model.Pages()[kPageCustomSetup]);
  EXPECT_FALSE(setup.Pages[kPageCustomSetup]);  // the script model keeps its switches

  model.ChooseBackUp(false);
  EXPECT_FALSE(model.Choices().BackUpFiles);
  model.ChooseBackUp(true);
  EXPECT_TRUE(model.Choices().BackUpFiles);

  // The group name is stored byte for byte, including a byte above 0x7F. ChoicesExpander then
  // answers AppGroupName from the choices, and an empty name gives an empty value.
  model.Edit2Change("Tools \x8A");
  EXPECT_EQ(model.Choices().GroupName, "Tools \x8A");
  EXPECT_EQ(ChoicesExpander(setup.Macros, model.Choices()).Value(TMacro::AppGroupName), "Tools \x8A");
  model.Edit2Change("");
  EXPECT_EQ(ChoicesExpander(setup.Macros, model.Choices()).Value(TMacro::AppGroupName), "");
}

}  // namespace
