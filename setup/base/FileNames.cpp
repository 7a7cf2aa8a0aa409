#include "setup/base/FileNames.h"

#include <cctype>
#include <cstring>

namespace {

char Upper(char ch) { return static_cast<char>(std::toupper(static_cast<unsigned char>(ch))); }

// The part before the first dot, without the blanks the system drops before comparing it
// with the device names.
bool IsDeviceName(const std::string& name) {
  size_t end = name.find('.');
  if (end == std::string::npos) end = name.size();
  while (end > 0 && name[end - 1] == ' ') --end;
  std::string base;
  for (size_t i = 0; i < end; ++i) base += Upper(name[i]);
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" ||
      base == "CONOUT$")
    return true;
  // COM and LPT with one more character: a digit, or a byte of another code page's
  // superscript digits, which some systems read as devices too.
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         ((base[3] >= '0' && base[3] <= '9') || static_cast<unsigned char>(base[3]) >= 0x80);
}

}  // namespace

bool IsLiteralFileName(const std::string& name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  for (char c : name) {
    const unsigned char ch = static_cast<unsigned char>(c);
    if (ch < 32 || std::strchr("\\/:*?\"<>|", c) != nullptr) return false;
  }
  const char last = name.back();
  return last != '.' && last != ' ' && !IsDeviceName(name);
}
