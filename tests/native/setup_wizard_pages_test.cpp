// The wizard's pages without a window: where each button goes with the switches as they
// are at the moment of the move, what the frame shows after each move, what Next does on
// the last pages, and which texts every caption is made of.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "setup/script/Macros.h"
#include "setup/script/Setup.h"
#include "setup/ui/Wizard.h"

namespace {

// The value-initialised array starts with every code off, and only the listed codes are switched
// on.
TPageSwitches Switches(std::initializer_list<int> on) {
  TPageSwitches pages{};
  for (int c : on) pages[static_cast<size_t>(c)] = true;
  return pages;
}

// Every move Next makes from the first page until there is none.
std::vector<int> WalkForward(const TPageSwitches& pages) {
  std::vector<int> walk;
  // Zero means there is no page, so the walk ends when NextPageOf finds nothing after c.
  for (uint8_t c = FirstPageOf(pages); c != 0; c = NextPageOf(pages, c)) walk.push_back(c);
  return walk;
}

// The walk starts at the page before from, so from itself is never in the result.
std::vector<int> WalkBack(const TPageSwitches& pages, uint8_t from) {
  std::vector<int> walk;
  for (uint8_t c = PreviousPageOf(pages, from); c != 0; c = PreviousPageOf(pages, c)) walk.push_back(c);
  return walk;
}

// "section.number" for every text, so a caption shows which texts it is made of.
std::string FakeText(int32_t s, int32_t n) { return std::to_string(s) + "." + std::to_string(n); }

// The environment is fixed: 1000000 bytes free on any path, sizes written as "<n> B", and texts
// from FakeText. The engine counts as absent unless bdePresent is given.
TWizardEnv FakeEnv(bool bdePresent = false) {
  TWizardEnv env;
  env.BDEPresent = bdePresent;
  env.DiskFreeSpace = [](const std::string&) { return int64_t{1000000}; };
  env.SizeText = [](int64_t v) { return std::to_string(v) + " B"; };
  env.GetText = FakeText;
  return env;
}

// Next visits the switched-on codes in ascending order and Back visits them in descending order.
// Codes 130 and 140 take part like any other page.
TEST(WizardPages, MovesFollowTheSwitches) {
  struct Case {
    const char* name;
    std::initializer_list<int> on;
    std::vector<int> forward;
    std::vector<int> backFromLast;
  } cases[] = {
      {"only the pages that are always on", {70, 115, 120}, {70, 115, 120}, {115, 70}},
      {"every page", {10, 20, 30, 40, 70, 80, 90, 100, 110, 115, 120},
       {10, 20, 30, 40, 70, 80, 90, 100, 110, 115, 120},
       {115, 110, 100, 90, 80, 70, 40, 30, 20, 10}},
      {"the progress switch is no page of its own but a code like any", {70, 115, 120, 130, 140},
       {70, 115, 120, 130, 140}, {130, 120, 115, 70}},
      {"no page at all", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TPageSwitches pages = Switches(c.on);
    const std::vector<int> forward = WalkForward(pages);
    EXPECT_EQ(forward, c.forward);
    if (!forward.empty()) {
      EXPECT_EQ(WalkBack(pages, static_cast<uint8_t>(forward.back())), c.backFromLast);
    }
  }
  // Back on the first page and Next on the last go nowhere.
  const TPageSwitches usual = Switches({70, 115, 120});
  EXPECT_EQ(PreviousPageOf(usual, 70), 0);
  EXPECT_EQ(NextPageOf(usual, 120), 0);
  EXPECT_EQ(NextPageOf(Switches({140}), 140), 0);
}

// Type 2 sends Next to 100 even though 100 is switched off, and any other type sends it to 110.
// Back from 90 goes to 70 whatever the type, and back from 100 returns to 90.
TEST(WizardPages, TheSetupTypeButtonsDecideTheNextMoveAtOnce) {
  TSetup setup;
  setup.Pages = Switches({70, 90, 110, 115, 120});
  TWizardModel model(setup, FakeEnv());
  model.ShowPage(90);
  struct Case {
    uint8_t type;
    uint8_t next;
  } cases[] = {{2, 100}, {0, 110}, {2, 100}, {1, 110}};
  for (const Case& c : cases) {
    model.ChooseSetupType(c.type);
    EXPECT_EQ(model.SetupType, c.type);
    EXPECT_EQ(model.NextPage(), c.next) << int(c.type);
    EXPECT_EQ(model.PreviousPage(), 70);
  }
  model.ChooseSetupType(2);
  model.ShowPage(100);
  EXPECT_EQ(model.PreviousPage(), 90);
}

// The frame's fields are collected into one comparable value, with panels listing the codes whose
// panel is shown.
struct FrameView {
  bool welcome, pages, back, cancel, icon;
  TTextId next, cancelText;
  std::vector<int> panels;
};

FrameView View(const TWizardFrame& f) {
  FrameView v{f.WelcomePanel, f.PagesPanel, f.BackEnabled, f.CancelVisible, f.LanguageIconVisible,
              f.NextCaption, f.CancelCaption, {}};
  for (int c = 0; c <= 140; ++c)
    if (f.PagePanels[static_cast<size_t>(c)]) v.panels.push_back(c);
  return v;
}

// No page is switched on, but ShowPage shows whatever it is asked for. Page 30 swaps in the
// captions {900,6} and {900,7}, and going back to 20 restores them. Page 120 hides the language
// icon. Page 140 disables Back, hides Cancel and sets Next's caption to {900,5}. Page 130 closes
// the window and leaves no panel shown.
TEST(WizardPages, EachMoveLeavesOnePageAndEntersTheNext) {
  TSetup setup;
  TWizardModel model(setup, FakeEnv());
  const TTextId next{900, 3}, cancel{900, 4};
  struct Step {
    uint8_t page;
    TPageEffect effect;
    FrameView frame;
  } steps[] = {
      {10, TPageEffect::None, {true, false, false, true, true, next, cancel, {}}},
      {20, TPageEffect::None, {false, true, true, true, true, next, cancel, {20}}},
      {30, TPageEffect::FocusLicence, {false, true, true, true, true, {900, 6}, {900, 7}, {30}}},
      {20, TPageEffect::None, {false, true, true, true, true, next, cancel, {20}}},
      {10, TPageEffect::None, {true, false, false, true, true, next, cancel, {}}},
      {70, TPageEffect::None, {false, true, true, true, true, next, cancel, {70}}},
      {100, TPageEffect::FillCheckList, {false, true, true, true, true, next, cancel, {100}}},
      {115, TPageEffect::None, {false, true, true, true, true, next, cancel, {115}}},
      {120, TPageEffect::FillSummary, {false, true, true, true, false, next, cancel, {120}}},
      {140, TPageEffect::None, {false, true, false, false, false, {900, 5}, cancel, {140}}},
      {130, TPageEffect::CloseWindow, {false, true, false, false, false, {900, 5}, cancel, {}}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(int(s.page));
    // before records the page shown so far, so a failing icon check names the move that broke it.
    const uint8_t before = model.ShownPage;
    EXPECT_EQ(model.ShowPage(s.page), s.effect);
    EXPECT_EQ(model.Page, s.page);
    EXPECT_EQ(model.ShownPage, s.page);
    const FrameView v = View(model.Frame);
    EXPECT_EQ(v.welcome, s.frame.welcome);
    EXPECT_EQ(v.pages, s.frame.pages);
    EXPECT_EQ(v.back, s.frame.back);
    EXPECT_EQ(v.cancel, s.frame.cancel);
    EXPECT_EQ(v.icon, s.frame.icon) << "from " << int(before);
    EXPECT_EQ(v.next, s.frame.next);
    EXPECT_EQ(v.cancelText, s.frame.cancelText);
    EXPECT_EQ(v.panels, s.frame.panels);
  }
}

// Nothing was shown yet (ShownPage 0), so the first showing has nothing to undo. Page 115 gets its
// own panel and an enabled Back without raising the pages panel.
TEST(WizardPages, TheFirstShowingUndoesNothingAndPage115DoesNotRaiseThePagesPanel) {
  TSetup setup;
  TWizardModel model(setup, FakeEnv());
  EXPECT_EQ(model.ShownPage, 0);
  model.ShowPage(115);
  EXPECT_FALSE(model.Frame.PagesPanel);
  EXPECT_TRUE(model.Frame.PagePanels[115]);
  EXPECT_TRUE(model.Frame.BackEnabled);
}

TEST(WizardPages, NextStartsTheCopyOnPage120AndFinishesOnPage140) {
  TSetup setup;
  setup.Pages = Switches({70, 115, 120, 140});
  TSectionItem plain, must, engine;
  plain.Name = "Plain";
  must.Name = "Must";
  must.InstMust = true;
  engine.Name = "Engine";
  engine.Type = kSectionDatabase;
  for (auto* s : {&plain, &must, &engine}) setup.Sections.Add(*s);
  TWizardModel model(setup, FakeEnv());

  model.ShowPage(70);
  // Page 115 is switched on after 70, so Next moves.
  EXPECT_EQ(model.Button2Click(false), TNextAction::Moved);
  model.ShowPage(120);
  model.SetupType = 2;
  model.InstallBDE = true;
  // Next on page 120 starts the copy and sets WizardResult to 1. The selection follows: with
  // SetupType 2 the plain section is not chosen, the InstMust section is chosen, and the database
  // section is chosen through InstallBDE.
  EXPECT_EQ(model.Button2Click(false), TNextAction::StartCopy);
  EXPECT_EQ(model.WizardResult, 1);
  // The selection of the copy: custom without the whole list, the engine by its box.
  const TChoices choices = model.Choices();
  ASSERT_EQ(choices.Sections.size(), 3u);
  EXPECT_FALSE(choices.Sections[0].Selected);
  EXPECT_TRUE(choices.Sections[1].Selected);
  EXPECT_TRUE(choices.Sections[2].Selected);

  model.ShowPage(140);
  struct Case {
    bool restart;
    uint8_t result;
  } cases[] = {{true, 2}, {false, 3}};
  // On page 140 Next finishes with result 2 when a restart was asked for and 3 when not, and the
  // choices carry the same flag. Button3Click then resets the result to 0.
  for (const Case& c : cases) {
    EXPECT_EQ(model.Button2Click(c.restart), TNextAction::Finish);
    EXPECT_EQ(model.WizardResult, c.result);
    EXPECT_EQ(model.Choices().Restart, c.restart);
  }
  model.Button3Click();
  EXPECT_EQ(model.WizardResult, 0);

  setup.Pages = Switches({70});
  TWizardModel alone(setup, FakeEnv());  // a model takes the script's switches when made
  alone.ShowPage(70);
  EXPECT_EQ(alone.Button2Click(false), TNextAction::Stayed);
}

// The preparation before the first showing: the pages that the files found decide, the
// program-folder page from the script's group items, and the choices it preselects. The
// script model keeps its own switches.
TEST(WizardPages, PrepareDecidesThePagesFromWhatWasFound) {
  // found is read as one picture flag and two text flags, going by the case names. When the engine
  // is absent, InstallBDE is preselected. BackUpFiles is chosen although Params.BackUpFiles is
  // false, and Restart copies the script.
  struct Case {
    const char* name;
    std::vector<int> script;  // the switches as loaded
    TWizardFound found;
    bool groupItems;
    bool bdePresent;
    bool restart;             // the script's Restart
    std::vector<int> walk;    // Next from the first page
    uint8_t setupType;
    bool installBDE;
  };
  const Case cases[] = {
      {"everything found", {10, 20, 30, 40, 70, 90, 110, 115, 120, 140}, {true, true, true}, true,
       false, true, {10, 20, 30, 40, 70, 90, 110, 115, 120, 140}, 0, true},
      {"a picture turns page 10 on whatever the script says", {70, 115, 120}, {true, false, false},
       false, true, false, {10, 70, 115, 120}, 0, false},
      {"no picture, no texts: pages 10, 30 and 40 off", {10, 30, 40, 70, 115, 120},
       {false, false, false}, false, false, false, {70, 115, 120}, 0, true},
      {"a text read keeps the script's switch", {70, 115, 120}, {false, true, true}, false, true,
       true, {70, 115, 120}, 0, false},
      {"group items turn page 110 on", {70, 115, 120}, {}, true, true, false, {70, 110, 115, 120}, 0,
       false},
      {"no group items turn it off", {70, 110, 115, 120}, {}, false, true, false, {70, 115, 120}, 0,
       false},
      {"custom page without the type page: the custom type", {70, 100, 115, 120}, {}, false, true,
       false, {70, 100, 115, 120}, 2, false},
      {"with the type page the type stays", {70, 90, 100, 115, 120}, {}, false, true, false,
       {70, 90, 100, 115, 120}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSetup setup;
    for (int p : c.script) setup.Pages[static_cast<size_t>(p)] = true;
    if (c.groupItems) setup.Groups.Add(TGroupItem{"Item", "<InstallDir>\\a.exe", ""});
    setup.Params.Restart = c.restart;
    setup.Params.BackUpFiles = false;
    const TPageSwitches loaded = setup.Pages;
    TWizardModel model(setup, FakeEnv(c.bdePresent));
    // FormCreate runs before Prepare, resetting the type, the engine box and the shown page.
    model.FormCreate();
    model.Prepare(c.found);
    EXPECT_EQ(WalkForward(model.Pages()), c.walk);
    EXPECT_EQ(model.SetupType, c.setupType);
    EXPECT_EQ(model.InstallBDE, c.installBDE);
    const TChoices choices = model.Choices();
    EXPECT_EQ(choices.Restart, c.restart);
    EXPECT_TRUE(choices.BackUpFiles);
    // Prepare changes only the model's own switches; the loaded setup.Pages stays as it was.
    EXPECT_EQ(setup.Pages, loaded);
  }
}

// FormCreate takes the language from LangInit and resets SetupType, InstallBDE and ShownPage that
// were preset here.
TEST(WizardPages, FormCreateStartsInTheScriptsLanguage) {
  TSetup setup;
  setup.Params.LangInit = 2;
  TWizardModel model(setup, FakeEnv());
  model.SetupType = 2;
  model.InstallBDE = true;
  model.ShownPage = 40;
  model.FormCreate();
  EXPECT_EQ(model.LanguageNo, 2);
  EXPECT_EQ(model.SetupType, 0);
  EXPECT_FALSE(model.InstallBDE);
  EXPECT_EQ(model.ShownPage, 0);
}

// The number goes up by one and wraps to 1 after count. A count of 0 or 1 always gives 1, and a
// current number above count, such as 5 of 3, also gives 1.
TEST(WizardPages, TheLanguageIconCyclesThroughTheLanguages) {
  struct Case {
    int32_t current, count, next;
  } cases[] = {{1, 3, 2}, {2, 3, 3}, {3, 3, 1}, {1, 1, 1}, {1, 0, 1}, {5, 3, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(NextLanguageNo(c.current, c.count), c.next) << c.current << "/" << c.count;
}

// Captions covers every page's controls whatever Page is, and each id is set once. Only the Next
// and Cancel captions depend on the page (30 versus the rest), and only LB(15) depends on the
// engine. Texts are joined with "\r\r", or with "\r" for LB(39). Buttons 4 and 5 share 900.8, and
// GB(1) and GB(2) share 70.5.
TEST(WizardPages, CaptionsAreMadeOfTheirTexts) {
  using namespace wizard_id;
  TSetup setup;
  for (bool bde : {false, true}) {
    for (uint8_t page : {20, 30, 140}) {
      SCOPED_TRACE(std::to_string(page) + (bde ? " with engine" : ""));
      TWizardModel model(setup, FakeEnv(bde));
      model.Page = page;
      std::map<int, std::string> captions;
      for (const auto& [id, text] : model.Captions()) {
        EXPECT_EQ(captions.count(id), 0u) << "set twice: " << id;
        captions[id] = text;
      }
      const bool licence = page == 30;
      const std::map<int, std::string> expected = {
          {kCaption, "900.1"}, {Button(1), "900.2"},
          {Button(2), licence ? "900.6" : "900.3"}, {Button(3), licence ? "900.7" : "900.4"},
          {Button(4), "900.8"}, {Button(5), "900.8"},
          {LB(1), "20.1"}, {LB(2), "20.2\r\r20.3"}, {LB(3), "20.4\r\r20.5"},
          {LB(4), "30.1"}, {LB(5), "30.2"}, {LB(6), "40.1"},
          {LB(12), "70.1\r\r70.2\r\r70.3\r\r70.4"}, {GB(1), "70.5"}, {GB(2), "70.5"},
          {LB(14), "80.1"}, {LB(15), bde ? "80.2" : "80.3"}, {kChB1, "80.4"},
          {LB(18), "90.1"}, {RB(3), "90.2"}, {LB(19), "90.3"}, {RB(4), "90.4"},
          {LB(20), "90.5"}, {RB(5), "90.6"}, {LB(21), "90.7"},
          {LB(22), "100.1"}, {LB(23), "100.2"}, {GB(3), "100.3"}, {LB(24), "100.4"},
          {LB(25), "100.5"}, {LB(26), "100.6"},
          {LB(31), "110.1"}, {LB(32), "110.2"}, {LB(37), "110.3"},
          {LB(38), "115.1"}, {LB(39), "115.2\r115.3"}, {RB(8), "115.4"}, {RB(9), "115.5"},
          {LB(33), "120.1"}, {LB(34), "120.2"},
          {LB(35), "140.1\r\r140.2"}, {RB(6), "140.3"}, {RB(7), "140.4"}, {LB(36), "140.5"},
      };
      EXPECT_EQ(captions, expected);
    }
  }
}

}  // namespace
