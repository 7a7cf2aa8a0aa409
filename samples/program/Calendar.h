// The name-day calendar of the sample product: the table of Czech name days (one entry a day
// of a leap year), dates and weekdays, and the person lists (".svatky" documents) the program
// opens. Portable: no windows.h; texts are Windows-1250 like the program's windows.
//
// A document is 8-bit text, one person a line: a name, optionally a tab and a date "D.M."
// (the person's own name day); without a date the name is looked up in the table. Empty
// lines and lines starting with '#' are skipped.
#pragma once

#include <string>
#include <vector>

namespace svatky {

struct TDate {
  int Year;   // 1601..9999
  int Month;  // 1..12
  int Day;    // 1..DaysInMonth(Year, Month)
};

// One day of the calendar.
struct TNameDay {
  const char* Names;    // "Lucie", "Adam a Eva"; empty on a holiday without a name
  const char* Holiday;  // "Štědrý den"; empty on an ordinary day
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // 0 for a month outside 1..12
bool IsValidDate(const TDate& date);

// The calendar's entry for a day of the year (month 1..12, day 1..31); the empty entry for a
// day that no year has.
const TNameDay& NameDayOf(int month, int day);

// The day of the month and the month whose entry names exactly `name` (one of the names an
// entry joins with " a "); false when no day does.
bool FindNameDay(const std::string& name, int& month, int& day);

// Days from `today` to the next day/month on or after it: 0 today, 1 tomorrow. 29 February
// counts to the next leap year's.
int DaysUntil(const TDate& today, int month, int day);

TDate NextDay(const TDate& date);

// "neděle 13. prosince 2026"
std::string DateLine(const TDate& date);
// "Dnes má svátek Lucie.", "Dnes je Nový rok.", "Dnes má svátek Adam a Eva (Štědrý den)."
std::string TodayLine(const TDate& date);
// The same for the next day: "Zítra má svátek Lýdie."
std::string TomorrowLine(const TDate& date);
// "za 5 dní": "dnes", "zítra", "za 2 dny", "za 5 dní"
std::string InDays(int days);

struct TPerson {
  std::string Name;
  int Month = 0;  // 0: no name day known
  int Day = 0;
};

struct TDocument {
  std::vector<TPerson> People;  // in the order of the document
  int BadLine = 0;              // the first line whose date is not a day of the year (1..), or 0
};

TDocument ParseDocument(const std::string& text);

// One line of the program's list for a person: "Jana - 24. 5., za 162 dní", or
// "Xaver - v kalendáři není" when the person has no known name day.
std::string PersonLine(const TPerson& person, const TDate& today);

// The people sorted by how soon their name day comes (unknown ones last, otherwise in the
// document's order).
std::vector<TPerson> SortedBySoonest(std::vector<TPerson> people, const TDate& today);

}  // namespace svatky
