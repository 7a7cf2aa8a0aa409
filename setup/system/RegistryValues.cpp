// Key parsing and value conversions of the registry entries. See RegistryValues.h.
//
// The parsers read a text from left to right with one position; each step either consumes
// what it expects or reports failure, and every conversion maps failure to its default.
#include "setup/system/RegistryValues.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "setup/script/Text1250.h"

namespace {

constexpr double kSecondsPerDay = 86400.0;

struct TScanner {
  const std::string& text;
  size_t pos = 0;

  bool AtEnd() const { return pos >= text.size(); }
  char Peek() const { return AtEnd() ? '\0' : text[pos]; }
  void SkipBlanks() {
    while (!AtEnd() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  }
  bool Take(char c) {
    if (AtEnd() || text[pos] != c) return false;
    ++pos;
    return true;
  }
  // Up to maxDigits decimal digits (at least one); digits gives how many were read.
  bool Number(int& value, int& digits, int maxDigits = 9) {
    value = 0;
    digits = 0;
    while (!AtEnd() && text[pos] >= '0' && text[pos] <= '9') {
      // A longer run fails the whole number instead of stopping early: with maxDigits 4, "12345"
      // is rejected rather than read as 1234. Nine digits stay below INT_MAX, so value cannot
      // overflow.
      if (digits == maxDigits) return false;
      value = value * 10 + (text[pos] - '0');
      ++digits;
      ++pos;
    }
    return digits > 0;
  }
  // A designator such as "AM", matched without regard to ASCII case.
  bool TakeWord(const std::string& word) {
    // An empty word never matches, so an empty designator is never taken; since pos stays within
    // the text, the subtraction cannot wrap.
    if (word.empty() || text.size() - pos < word.size()) return false;
    if (!SameText1250(text.substr(pos, word.size()), word)) return false;
    pos += word.size();
    return true;
  }
};

// Accepts leading blanks, one sign and decimal digits only; a trailing blank or any other
// character after the digits makes the text invalid.
bool ParseInt(const std::string& text, int32_t& result) {
  TScanner s{text};
  s.SkipBlanks();
  bool negative = false;
  if (s.Take('-')) {
    negative = true;
  } else {
    s.Take('+');
  }
  int64_t value = 0;
  int digits = 0;
  while (!s.AtEnd() && s.Peek() >= '0' && s.Peek() <= '9') {
    value = value * 10 + (s.Peek() - '0');
    // The limit is 2147483648, not INT32_MAX, so that "-2147483648" still parses and becomes
    // INT32_MIN at the negation, while "2147483648" fails at the range check below. Stopping here
    // keeps the accumulator from overflowing on long digit runs.
    if (value > int64_t{2147483648}) return false;  // out of range already
    ++digits;
    ++s.pos;
  }
  if (digits == 0 || !s.AtEnd()) return false;
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return false;
  result = static_cast<int32_t>(value);
  return true;
}

// Example with separator ',': " -1,5e3 " becomes "-1.5e3" when the C decimal point is '.', which
// strtod reads as -1500. Digits may sit on either side of the separator, but at least one is
// needed, so "," or "-" alone fails.
bool ParseFloat(const std::string& text, char separator, double& result) {
  TScanner s{text};
  s.SkipBlanks();
  // The number rewritten with the C library's decimal point: only digits, that point, an
  // exponent and signs reach strtod (no hexadecimal, no "inf" or "nan").
  const char point = *std::localeconv()->decimal_point;
  std::string plain;
  if (s.Peek() == '-' || s.Peek() == '+') plain.push_back(text[s.pos++]);
  int mantissaDigits = 0;
  while (!s.AtEnd() && s.Peek() >= '0' && s.Peek() <= '9') {
    plain.push_back(text[s.pos++]);
    ++mantissaDigits;
  }
  if (s.Take(separator)) {
    plain.push_back(point);
    while (!s.AtEnd() && s.Peek() >= '0' && s.Peek() <= '9') {
      plain.push_back(text[s.pos++]);
      ++mantissaDigits;
    }
  }
  if (mantissaDigits == 0) return false;
  if (s.Peek() == 'e' || s.Peek() == 'E') {
    plain.push_back(text[s.pos++]);
    if (s.Peek() == '-' || s.Peek() == '+') plain.push_back(text[s.pos++]);
    int exponentDigits = 0;
    while (!s.AtEnd() && s.Peek() >= '0' && s.Peek() <= '9') {
      plain.push_back(text[s.pos++]);
      ++exponentDigits;
    }
    if (exponentDigits == 0) return false;
  }
  s.SkipBlanks();
  if (!s.AtEnd()) return false;
  char* end = nullptr;
  const double value = std::strtod(plain.c_str(), &end);
  if (end != plain.c_str() + plain.size()) return false;
  if (!std::isfinite(value)) return false;  // overflow counts as bad text; underflow gives 0
  result = value;
  return true;
}

// Month must be 1 to 12, which EncodeDate checks first. Gregorian leap rule: 2000 has a 29
// February, 1900 does not.
int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Places a year written with one or two digits within 50 years of the current one.
int FullYear(int year, int digits, int currentYear) {
  // Example with currentYear 2024: "75" gives 2075, beyond 2073, so 1975; "10" gives 2010. Three
  // or four digits are kept as written, so "0024" stays year 24.
  if (digits > 2) return year;
  int full = currentYear / 100 * 100 + year;
  if (full < currentYear - 50) full += 100;
  if (full > currentYear + 49) full -= 100;
  return full;
}

// Reads two or three numbers of up to four digits joined by format.Separator, with blanks allowed
// around it. With DayMonthYear and '.' in 2024, "5.3.24" and "5.3" both give 5 March 2024; "5.3."
// fails because a number must follow each separator.
bool ParseDate(const std::string& text, const TDateFormat& format, double& result) {
  TScanner s{text};
  int n[3] = {};
  int digits[3] = {};
  int count = 0;
  s.SkipBlanks();
  while (count < 3) {
    if (!s.Number(n[count], digits[count], 4)) return false;
    ++count;
    s.SkipBlanks();
    if (count == 3 || !s.Take(format.Separator)) break;
    s.SkipBlanks();
  }
  if (!s.AtEnd() || count < 2) return false;
  int year = format.CurrentYear, month = 0, day = 0;
  int yearDigits = 4;
  // With YearMonthDay order two numbers are also read month first.
  if (count == 2) {  // no year: the current one
    if (format.Order == TDateOrder::DayMonthYear) {
      day = n[0];
      month = n[1];
    } else {
      month = n[0];
      day = n[1];
    }
  } else {
    switch (format.Order) {
      case TDateOrder::DayMonthYear:
        day = n[0], month = n[1], year = n[2], yearDigits = digits[2];
        break;
      case TDateOrder::MonthDayYear:
        month = n[0], day = n[1], year = n[2], yearDigits = digits[2];
        break;
      case TDateOrder::YearMonthDay:
        year = n[0], month = n[1], day = n[2], yearDigits = digits[0];
        break;
    }
    year = FullYear(year, yearDigits, format.CurrentYear);
  }
  // Day and month ranges are checked there, so "31.2" in DayMonthYear order fails.
  return EncodeDate(year, month, day, result);
}

// A designator may stand before or after the time, but only once: after one is taken the lambda
// takes no second. "PM 3:05" is 15:05, "12:30 AM" is 00:30, "12 PM" is noon, "7" alone fails.
bool ParseTime(const std::string& text, const TTimeFormat& format, double& result) {
  TScanner s{text};
  int designator = 0;  // 0 none, 1 morning, 2 afternoon
  auto takeDesignator = [&]() {
    if (designator != 0) return;
    if (s.TakeWord(format.AmDesignator)) {
      designator = 1;
    } else if (s.TakeWord(format.PmDesignator)) {
      designator = 2;
    }
  };
  s.SkipBlanks();
  takeDesignator();
  s.SkipBlanks();
  int hour = 0, minute = 0, second = 0, milli = 0, digits = 0;
  if (!s.Number(hour, digits, 2)) return false;
  bool hasMinute = false;
  if (s.Take(format.Separator)) {
    if (!s.Number(minute, digits, 2)) return false;
    hasMinute = true;
    if (s.Take(format.Separator)) {
      if (!s.Number(second, digits, 2)) return false;
      if (s.Take('.') && !s.Number(milli, digits, 3)) return false;
    }
  }
  s.SkipBlanks();
  takeDesignator();
  s.SkipBlanks();
  if (!s.AtEnd()) return false;
  if (!hasMinute && designator == 0) return false;  // a bare number is no time
  if (designator != 0) {
    // With a designator the hour is 0 to 12; 12 maps to 0 before the afternoon adds 12.
    if (hour > 12) return false;
    if (hour == 12) hour = 0;
    if (designator == 2) hour += 12;
  }
  if (hour > 23 || minute > 59 || second > 59 || milli > 999) return false;
  // 06:00 gives 21600 / 86400 = 0.25 of a day.
  result = ((hour * 3600 + minute * 60 + second) + milli / 1000.0) / kSecondsPerDay;
  return true;
}

}  // namespace

TRegValueKind RegValueKindOf(uint8_t valueDataType) {
  switch (valueDataType) {
    case 1: return TRegValueKind::Text;
    case 2: return TRegValueKind::Integer;
    case 3: return TRegValueKind::Float;
    case 4: return TRegValueKind::Boolean;
    case 5: return TRegValueKind::Date;
    case 6: return TRegValueKind::Time;
    default: return TRegValueKind::Other;
  }
}

// Any text ParseInt rejects, out-of-range numbers included, gives 0, so "0" and "abc" store the
// same value.
int32_t TextToInt(const std::string& text) {
  int32_t value = 0;
  return ParseInt(text, value) ? value : 0;
}

double TextToFloat(const std::string& text, char decimalSeparator) {
  double value = 0;
  return ParseFloat(text, decimalSeparator, value) ? value : 0.0;
}

// ASCII-only uppercasing with no trimming: "1", "true" and "True" give true; " 1", "yes" and "-1"
// give false.
bool TextToBool(const std::string& text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return upper == "1" || upper == "TRUE";
}

// The first of the letters d, M or y in any case decides the order, and the first other character
// after it, apart from quotes and spaces, is the separator. "M/d/yyyy" gives MonthDayYear with
// '/'; "dd MMMM yyyy" finds no separator and keeps '.'.
TDateFormat DateFormatFromPattern(const std::string& pattern, int currentYear) {
  TDateFormat format;
  format.CurrentYear = currentYear;
  char first = 0;
  for (char c : pattern) {
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    if (lower == 'd' || lower == 'm' || lower == 'y') {
      if (first == 0) first = lower;
    } else if (first != 0 && c != '\'' && c != ' ') {
      format.Separator = c;  // the first character between two fields
      break;
    }
  }
  format.Order = first == 'm'   ? TDateOrder::MonthDayYear
                 : first == 'y' ? TDateOrder::YearMonthDay
                                : TDateOrder::DayMonthYear;
  return format;
}

double TextToDate(const std::string& text, const TDateFormat& format) {
  double value = 0;
  return ParseDate(text, format, value) ? value : 0.0;  // empty text: date 0 as well
}

double TextToTime(const std::string& text, const TTimeFormat& format) {
  double value = 0;
  return ParseTime(text, format, value) ? value : 0.0;  // 00:00:00
}

bool EncodeDate(int year, int month, int day, double& result) {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  if (day < 1 || day > DaysInMonth(year, month)) return false;
  // Days from the civil date to 1 January 1970, then shifted to 30 December 1899.
  const int y = month <= 2 ? year - 1 : year;
  // Years are counted from March, so January and February belong to the previous year (y) and 29
  // February ends its counting year. Example 1 March 2000: y 2000, era 5, yoe 0, mp 0, doy 0, doe
  // 0, giving 5 * 146097 - 719468 = 11017 days after 1970 and a result of 36586. Year 1 gives y at
  // least 0, so era is never negative.
  const int era = y / 400;
  const int yoe = y - era * 400;
  const int mp = (month + 9) % 12;
  const int doy = (153 * mp + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t daysFrom1970 = int64_t{era} * 146097 + doe - 719468;
  result = static_cast<double>(daysFrom1970 + 25569);  // 25569: 1 January 1970
  return true;
}
