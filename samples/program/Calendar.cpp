// Dates, the lines the program shows, and the person lists. See Calendar.h.
#include "samples/program/Calendar.h"

#include <algorithm>

namespace svatky {

namespace {

// Monday first: index 0 is Monday, as DateLine computes it.
const char* const kWeekdays[7] = {"pondělí", "úterý", "středa", "čtvrtek",
                                  "pátek",   "sobota", "neděle"};
const char* const kMonthsOf[12] = {"ledna", "února",  "března", "dubna",    "května", "června",
                                   "července", "srpna", "září", "října", "listopadu", "prosince"};

// Days since 1 January 1970 of a date of the proleptic Gregorian calendar.
long DaysFromCivil(int y, int m, int d) {
  // January and February count in the previous year, so 29.2.2024 is the last day of counted year
  // 2023.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  // Day counted from 1 March: February gives 337, so 29 February is day 365.
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1.1.1970: era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// Also drops the carriage return of CRLF lines split on newlines.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

// "D.M." or "D. M." (the last dot optional) into day and month; false for anything else.
bool ParseDayMonth(const std::string& text, int& month, int& day) {
  int numbers[2] = {0, 0};
  int count = 0;
  size_t i = 0;
  while (count < 2) {
    while (i < text.size() && text[i] == ' ') ++i;
    size_t digits = 0;
    int value = 0;
    // At most two digits a number: in "123.4." the '3' follows "12" where a dot must be, so it
    // fails.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 2) {
      value = value * 10 + (text[i] - '0');
      ++i;
      ++digits;
    }
    if (digits == 0) return false;
    numbers[count++] = value;
    // The day's dot is required, the month's optional: "24.5" and "24. 5." both parse.
    if (i < text.size() && text[i] == '.') {
      ++i;
    } else if (count == 1) {
      return false;
    }
  }
  while (i < text.size() && text[i] == ' ') ++i;
  if (i != text.size()) return false;
  day = numbers[0];
  month = numbers[1];
  // Year 2000 is a leap year, so 29.2. is accepted.
  return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(2000, month);
}

std::string DayLine(const TDate& date, const char* names_prefix, const char* is_prefix) {
  const TNameDay& entry = NameDayOf(date.Month, date.Day);
  std::string line;
  // Names carry the holiday in parentheses; a day without names shows the holiday alone.
  if (*entry.Names) {
    line = std::string(names_prefix) + entry.Names;
    if (*entry.Holiday) line += std::string(" (") + entry.Holiday + ")";
  } else {
    line = std::string(is_prefix) + entry.Holiday;
  }
  return line + ".";
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // IsValidDate relies on this zero to reject a bad month.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(const TDate& date) {
  return date.Year >= 1601 && date.Year <= 9999 && date.Day >= 1 &&
         date.Day <= DaysInMonth(date.Year, date.Month);
}

bool FindNameDay(const std::string& name, int& month, int& day) {
  if (name.empty()) return false;
  // Slots are scanned in calendar order, so the earliest day wins: "Petr" gives 22.2., not 29.6.
  // ("Petr a Pavel"); empty padding slots never match.
  for (int m = 1; m <= 12; ++m) {
    for (int d = 1; d <= 31; ++d) {
      const std::string names = NameDayOf(m, d).Names;
      size_t start = 0;
      while (start < names.size()) {
        size_t end = names.find(" a ", start);
        if (end == std::string::npos) end = names.size();
        if (names.compare(start, end - start, name) == 0 && end - start == name.size()) {
          month = m;
          day = d;
          return true;
        }
        start = end + 3;
      }
    }
  }
  return false;
}

TDate NextDay(const TDate& date) {
  // 31.12.2026 gives 1.1.2027.
  if (date.Day < DaysInMonth(date.Year, date.Month)) return {date.Year, date.Month, date.Day + 1};
  if (date.Month < 12) return {date.Year, date.Month + 1, 1};
  return {date.Year + 1, 1, 1};
}

int DaysUntil(const TDate& today, int month, int day) {
  const long from = DaysFromCivil(today.Year, today.Month, today.Day);
  for (int year = today.Year;; ++year) {
    // A 29.2. seen from 1.3.2025 is skipped through 2027 and found in 2028.
    if (day > DaysInMonth(year, month)) continue;  // 29 February outside a leap year
    const long to = DaysFromCivil(year, month, day);
    // From 13.12.2026, 24.5. of 2026 is already past, so 2027 is used: 162 days.
    if (to >= from) return int(to - from);
  }
}

std::string DateLine(const TDate& date) {
  // 1 January 1970 was a Thursday.
  const long days = DaysFromCivil(date.Year, date.Month, date.Day);
  // The + 7 keeps days before 1970 non-negative; + 3 puts day 0, a Thursday, at index 3.
  // 13.12.2026: 20800 % 7 = 3, (3 + 7 + 3) % 7 = 6, neděle.
  const int weekday = int(((days % 7) + 7 + 3) % 7);
  return std::string(kWeekdays[weekday]) + " " + std::to_string(date.Day) + ". " +
         kMonthsOf[date.Month - 1] + " " + std::to_string(date.Year);
}

std::string TodayLine(const TDate& date) { return DayLine(date, "Dnes má svátek ", "Dnes je "); }

std::string TomorrowLine(const TDate& date) {
  return DayLine(NextDay(date), "Zítra má svátek ", "Zítra je ");
}

std::string InDays(int days) {
  if (days == 0) return "dnes";
  if (days == 1) return "zítra";
  // Two to four take "dny", all other counts "dní".
  return "za " + std::to_string(days) + (days <= 4 ? " dny" : " dní");
}

TDocument ParseDocument(const std::string& text) {
  TDocument doc;
  size_t start = 0;
  int line_no = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trim(text.substr(start, end - start));
    start = end + 1;
    ++line_no;
    // Skipped lines still count, so BadLine is the file's line number.
    if (line.empty() || line[0] == '#') continue;
    TPerson person;
    const size_t tab = line.find('\t');
    person.Name = Trim(line.substr(0, tab));
    if (tab != std::string::npos) {
      if (!ParseDayMonth(Trim(line.substr(tab + 1)), person.Month, person.Day)) {
        // Only the first bad line is recorded; that person is dropped.
        if (doc.BadLine == 0) doc.BadLine = line_no;
        continue;
      }
    } else {
      // An unknown name keeps Month 0, shown and sorted as having no name day.
      FindNameDay(person.Name, person.Month, person.Day);
    }
    doc.People.push_back(person);
  }
  return doc;
}

std::string PersonLine(const TPerson& person, const TDate& today) {
  if (person.Month == 0) return person.Name + " - v kalendáři není";
  return person.Name + " - " + std::to_string(person.Day) + ". " + std::to_string(person.Month) +
         ".," + " " + InDays(DaysUntil(today, person.Month, person.Day));
}

std::vector<TPerson> SortedBySoonest(std::vector<TPerson> people, const TDate& today) {
  auto key = [&today](const TPerson& p) {
    // 100000 exceeds any count DaysUntil returns, so unknown people sort last; stable_sort keeps
    // document order for equal keys.
    return p.Month == 0 ? 100000 : DaysUntil(today, p.Month, p.Day);
  };
  std::stable_sort(people.begin(), people.end(),
                   [&key](const TPerson& a, const TPerson& b) { return key(a) < key(b); });
  return people;
}

}  // namespace svatky
