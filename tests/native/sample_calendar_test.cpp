// The sample product's calendar: the name-day table, dates, the lines the window shows and
// the person lists it opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "samples/program/Calendar.h"

namespace {

using namespace svatky;

// 2028 is a leap year, so 29 February must be filled and 30 and 31 February must stay empty.
TEST(SampleCalendar, EveryDayOfTheYearHasAnEntryAndNoOtherDayHasOne) {
  for (int m = 1; m <= 12; ++m) {
    for (int d = 1; d <= 31; ++d) {
      const TNameDay& e = NameDayOf(m, d);
      const bool filled = *e.Names || *e.Holiday;
      EXPECT_EQ(filled, d <= DaysInMonth(2028, m)) << d << "." << m << ".";
    }
  }
  // Months and days out of range must give empty strings, not fail.
  for (auto [m, d] : std::vector<std::pair<int, int>>{{0, 1}, {13, 1}, {1, 0}, {1, 32}, {-1, -1}}) {
    EXPECT_STREQ(NameDayOf(m, d).Names, "") << d << "." << m << ".";
    EXPECT_STREQ(NameDayOf(m, d).Holiday, "") << d << "." << m << ".";
  }
}

TEST(SampleCalendar, KnownDays) {
  struct Case { int month, day; const char* names; const char* holiday; };
  // Some days (1 January, 28 October, 25 December) have a holiday but no names.
  const Case cases[] = {
      {1, 1, "", "Nový rok"},          {1, 2, "Karina", ""},
      {2, 29, "Horymír", ""},          {3, 1, "Bedřich", ""},
      {3, 19, "Josef", ""},            {7, 5, "Cyril a Metoděj", "Den slovanských věrozvěstů"},
      {9, 28, "Václav", "Den české státnosti"}, {10, 28, "", "Den vzniku samostatného československého státu"},
      {12, 13, "Lucie", ""},           {12, 24, "Adam a Eva", "Štědrý den"},
      {12, 25, "", "Boží hod vánoční"}, {12, 31, "Silvestr", ""},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(NameDayOf(c.month, c.day).Names, c.names) << c.day << "." << c.month << ".";
    EXPECT_STREQ(NameDayOf(c.month, c.day).Holiday, c.holiday) << c.day << "." << c.month << ".";
  }
}

// Every name of every day must lead back to a day that lists it.
TEST(SampleCalendar, FindsEveryNameOfTheTableOnADayThatNamesIt) {
  for (int m = 1; m <= 12; ++m) {
    for (int d = 1; d <= DaysInMonth(2028, m); ++d) {
      const std::string names = NameDayOf(m, d).Names;
      size_t start = 0;
      while (start < names.size()) {
        // Names on one day are joined by " a ", as in "Adam a Eva", which is split into "Adam" and
        // "Eva".
        size_t end = names.find(" a ", start);
        if (end == std::string::npos) end = names.size();
        const std::string name = names.substr(start, end - start);
        int fm = 0, fd = 0;
        ASSERT_TRUE(FindNameDay(name, fm, fd)) << name;
        // The spaces around both sides make the search match whole names only.
        const std::string found = std::string(" ") + NameDayOf(fm, fd).Names + " ";
        EXPECT_NE(found.find(" " + name + " "), std::string::npos) << name;
        // Skips the three-byte joiner; after the last name start passes the end and the loop
        // stops.
        start = end + 3;
      }
    }
  }
  struct Case { const char* name; bool found; int month, day; };
  // The lookup is case-sensitive, matches whole names only, and does not take a joined pair.
  const Case cases[] = {
      {"Eva", true, 12, 24}, {"Adam", true, 12, 24}, {"Lucie", true, 12, 13},
      {"lucie", false, 0, 0}, {"Luc", false, 0, 0}, {"Adam a Eva", false, 0, 0},
      {"", false, 0, 0},     {"a", false, 0, 0},    {"Xaver", false, 0, 0},
  };
  for (const Case& c : cases) {
    int m = 0, d = 0;
    EXPECT_EQ(FindNameDay(c.name, m, d), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(std::make_pair(m, d), std::make_pair(c.month, c.day)) << c.name;
    }
  }
}

// 1900 is no leap year (a century not divisible by 400), but 2000 is.
TEST(SampleCalendar, Dates) {
  struct Case { TDate date; bool valid; const char* line; };
  const Case cases[] = {
      {{2026, 12, 13}, true, "neděle 13. prosince 2026"},
      {{1970, 1, 1}, true, "čtvrtek 1. ledna 1970"},
      {{2000, 2, 29}, true, "úterý 29. února 2000"},
      {{2027, 1, 4}, true, "pondělí 4. ledna 2027"},
      {{1900, 2, 29}, false, nullptr},
      {{2026, 2, 29}, false, nullptr},
      {{2026, 4, 31}, false, nullptr},
      {{2026, 13, 1}, false, nullptr},
      {{2026, 1, 0}, false, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidDate(c.date), c.valid) << c.date.Day << "." << c.date.Month << "." << c.date.Year;
    if (c.line) {
      EXPECT_EQ(DateLine(c.date), c.line);
    }
  }
  struct Next { TDate from, to; };
  const Next nexts[] = {
      {{2026, 12, 31}, {2027, 1, 1}}, {{2028, 2, 28}, {2028, 2, 29}},
      {{2027, 2, 28}, {2027, 3, 1}},  {{2026, 4, 30}, {2026, 5, 1}},
  };
  for (const Next& n : nexts) {
    const TDate t = NextDay(n.from);
    EXPECT_EQ(std::vector<int>({t.Year, t.Month, t.Day}),
              std::vector<int>({n.to.Year, n.to.Month, n.to.Day}));
  }
}

// 13 December 2026 to 24 May 2027 is 18 + 31 + 28 + 31 + 30 + 24 = 162; for 29 February the next
// leap year counts, so 1 March 2028 waits 1460 days for 29 February 2032.
TEST(SampleCalendar, DaysUntilTheNextNameDay) {
  struct Case { TDate today; int month, day, days; };
  const Case cases[] = {
      {{2026, 12, 13}, 12, 13, 0},   {{2026, 12, 13}, 12, 14, 1},
      {{2026, 12, 13}, 5, 24, 162},  {{2026, 12, 31}, 1, 1, 1},
      {{2026, 12, 14}, 12, 13, 364}, {{2028, 12, 14}, 12, 13, 364},
      {{2026, 3, 1}, 2, 29, 730},    {{2027, 2, 28}, 2, 29, 366},
      {{2028, 2, 29}, 2, 29, 0},     {{2028, 3, 1}, 2, 29, 1460},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DaysUntil(c.today, c.month, c.day), c.days)
        << c.day << "." << c.month << ". from " << c.today.Day << "." << c.today.Month << "."
        << c.today.Year;
  }
}

// Tomorrow's line uses "je" and the holiday alone when a day has no names, and puts the holiday in
// brackets when it has names too.
TEST(SampleCalendar, LinesOfTheWindow) {
  struct Case { TDate date; const char* today; const char* tomorrow; };
  const Case cases[] = {
      {{2026, 12, 13}, "Dnes má svátek Lucie.", "Zítra má svátek Lýdie."},
      {{2026, 12, 23}, "Dnes má svátek Vlasta.", "Zítra má svátek Adam a Eva (Štědrý den)."},
      {{2026, 12, 24}, "Dnes má svátek Adam a Eva (Štědrý den).", "Zítra je Boží hod vánoční."},
      {{2026, 12, 31}, "Dnes má svátek Silvestr.", "Zítra je Nový rok."},
      {{2027, 2, 28}, "Dnes má svátek Lumír.", "Zítra má svátek Bedřich."},
      {{2028, 2, 28}, "Dnes má svátek Lumír.", "Zítra má svátek Horymír."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TodayLine(c.date), c.today);
    EXPECT_EQ(TomorrowLine(c.date), c.tomorrow);
  }
  // The word form changes from 5 on: 2 to 4 give "dny", larger counts "dní".
  const std::pair<int, const char*> days[] = {{0, "dnes"},      {1, "zítra"},     {2, "za 2 dny"},
                                              {4, "za 4 dny"},  {5, "za 5 dní"},  {364, "za 364 dní"}};
  for (auto [n, text] : days) EXPECT_EQ(InDays(n), text) << n;
}

// Lines hold a name, optionally a tab and day.month; '#' lines, blank lines and Windows line ends
// are skipped; a name without a date is looked up, and unknown names get 0, 0.
TEST(SampleCalendar, Documents) {
  struct Person { const char* name; int month, day; };
  struct Case {
    const char* text;
    std::vector<Person> people;
    int bad_line;
  };
  // BadLine is the 1-based number of the first bad line, counting comment lines, or 0 for none;
  // bad lines are left out and the rest are still read.
  const Case cases[] = {
      {"", {}, 0},
      {"Jana\t24.5.\r\nPetr\t29.6.\r\n", {{"Jana", 5, 24}, {"Petr", 6, 29}}, 0},
      {"# rodina\n\n  \nJana\t24. 5.\nEva\t24.12\n", {{"Jana", 5, 24}, {"Eva", 12, 24}}, 0},
      {"Lucie\nXaver\n  Adam  \r\n", {{"Lucie", 12, 13}, {"Xaver", 0, 0}, {"Adam", 12, 24}}, 0},
      {"Babička\t29.2.", {{"Babička", 2, 29}}, 0},
      {"A\t31.2.\nB\t1.1.\nC\t1.13.\n", {{"B", 1, 1}}, 1},
      {"A\t1.1.\n#\nB\tabc\nC\t0.5.\n", {{"A", 1, 1}}, 3},
      {"A\t1.1.1\nB\t5..5\nC\t.5.\nD\t123.1.\nE\t1.\n", {}, 1},
      {"Lucie\t\n", {{"Lucie", 12, 13}}, 0},
      {"Jana\t24.5.", {{"Jana", 5, 24}}, 0},
  };
  for (const Case& c : cases) {
    const TDocument doc = ParseDocument(c.text);
    EXPECT_EQ(doc.BadLine, c.bad_line) << c.text;
    ASSERT_EQ(doc.People.size(), c.people.size()) << c.text;
    for (size_t i = 0; i < c.people.size(); ++i) {
      EXPECT_EQ(doc.People[i].Name, c.people[i].name) << c.text;
      EXPECT_EQ(doc.People[i].Month, c.people[i].month) << c.text;
      EXPECT_EQ(doc.People[i].Day, c.people[i].day) << c.text;
    }
  }
}

// From 13 December 2026: Eva at 24 December is 11 days away and Josef at 19 March is 18 + 31 + 28
// + 19 = 96.
TEST(SampleCalendar, PeopleInTheOrderOfTheirNameDays) {
  const TDate today = {2026, 12, 13};
  const TDocument doc =
      ParseDocument("Jana\t24.5.\nXaver\nLucie\nEva\nJosef\t19.3.\nNikdo\nMarta\t13.12.\n");
  std::vector<std::string> lines;
  for (const TPerson& p : SortedBySoonest(doc.People, today)) lines.push_back(PersonLine(p, today));
  // Ties keep the document's order (Lucie before Marta), and names not in the calendar come last
  // in document order.
  const std::vector<std::string> expected = {
      "Lucie - 13. 12., dnes",       "Marta - 13. 12., dnes",     "Eva - 24. 12., za 11 dní",
      "Josef - 19. 3., za 96 dní",   "Jana - 24. 5., za 162 dní", "Xaver - v kalendáři není",
      "Nikdo - v kalendáři není",
  };
  EXPECT_EQ(lines, expected);
}

}  // namespace
