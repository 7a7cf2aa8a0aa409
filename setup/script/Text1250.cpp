// Windows-1250 case table: built once from the pairs of lower- and upper-case letters.
#include "setup/script/Text1250.h"

#include <array>
#include <cstdint>

namespace {

// Lower-case letters of Windows-1250 outside ASCII and their upper-case partners.
// 0xE0..0xFE map to 0xC0..0xDE, except the division sign 0xF7 (its slot 0xD7 holds the
// multiplication sign); ß (0xDF), µ (0xB5) and ˙ (0xFF) have no partner in the set.
struct TCasePair {
  uint8_t lower;
  uint8_t upper;
};
constexpr TCasePair kHighPairs[] = {
    {0x9A, 0x8A},  // š Š
    {0x9C, 0x8C},  // ś Ś
    {0x9D, 0x8D},  // ť Ť
    {0x9E, 0x8E},  // ž Ž
    {0x9F, 0x8F},  // ź Ź
    {0xB3, 0xA3},  // ł Ł
    {0xB9, 0xA5},  // ą Ą
    {0xBA, 0xAA},  // ş Ş
    {0xBE, 0xBC},  // ľ Ľ
    {0xBF, 0xAF},  // ż Ż
};

std::array<uint8_t, 256> BuildUpperTable() {
  std::array<uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
  for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<uint8_t>(c - 'a' + 'A');
  for (int c = 0xE0; c <= 0xFE; ++c)
    if (c != 0xF7) table[c] = static_cast<uint8_t>(c - 0x20);
  for (const TCasePair& p : kHighPairs) table[p.lower] = p.upper;
  return table;
}

const std::array<uint8_t, 256>& UpperTable() {
  static const std::array<uint8_t, 256> table = BuildUpperTable();
  return table;
}

}  // namespace

char UpperChar1250(char c) {
  return static_cast<char>(UpperTable()[static_cast<uint8_t>(c)]);
}

std::string UpperCase1250(const std::string& text) {
  const std::array<uint8_t, 256>& table = UpperTable();
  std::string result(text);
  for (char& c : result) c = static_cast<char>(table[static_cast<uint8_t>(c)]);
  return result;
}

const unsigned char* UpperTable1250() { return UpperTable().data(); }

bool SameText1250(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  const std::array<uint8_t, 256>& table = UpperTable();
  for (size_t i = 0; i < a.size(); ++i)
    if (table[static_cast<uint8_t>(a[i])] != table[static_cast<uint8_t>(b[i])]) return false;
  return true;
}
