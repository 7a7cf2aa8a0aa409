// The portable half of the registry entries: the conversions of a value's text into the typed data that is stored.
//
// A conversion never fails: empty text is replaced by the conversion's default first, and
// text that does not convert gives the default. Dates and times are day-count doubles:
// whole days since 30 December 1899, the fraction being the time of day. The user's
// regional settings (decimal separator, date order and separator, time separator and the
// morning/afternoon designators) come in as arguments; Registry_win.cpp reads them from the
// platform.
#pragma once

#include <cstdint>
#include <string>

// How a script key names its root and sub-key: ParseRegKey (setup/script/RegistryRoot.h).

// What ValueDataType asks for; Other (0 and 7 and above) writes no value.
enum class TRegValueKind : uint8_t { Other, Text, Integer, Float, Boolean, Date, Time };
TRegValueKind RegValueKindOf(uint8_t valueDataType);

int32_t TextToInt(const std::string& text);
double TextToFloat(const std::string& text, char decimalSeparator);
bool TextToBool(const std::string& text);

enum class TDateOrder : uint8_t { DayMonthYear, MonthDayYear, YearMonthDay };
struct TDateFormat {
  TDateOrder Order = TDateOrder::DayMonthYear;
  char Separator = '.';
  int CurrentYear = 2000;  // completes a date without a year, and places two-digit years
};
struct TTimeFormat {
  char Separator = ':';
  std::string AmDesignator = "AM";
  std::string PmDesignator = "PM";
};
// The short date format's letters (for example "d.M.yyyy") give the order and separator.
TDateFormat DateFormatFromPattern(const std::string& shortDatePattern, int currentYear);

double TextToDate(const std::string& text, const TDateFormat& format);
double TextToTime(const std::string& text, const TTimeFormat& format);

// Day count of a calendar date (1 January 1 to 31 December 9999); false when the date does
// not exist.
bool EncodeDate(int year, int month, int day, double& result);
