// Builds the decoder's lookup tables; the entry layout and the capacity bounds are in
// InflateTables.h. Codes are assigned canonically (shorter codes first, equal lengths
// in symbol order) and stored bit-reversed, because the decoder indexes the table with
// the bit buffer's low bits.
#include "extractor/core/InflateTables.h"

#include <cassert>
#include <cstring>

namespace sfx {
namespace inflate_tables {
namespace {

// RFC 1951, 3.2.5: base lengths and extra bits of the length codes 257..285, base
// distances and extra bits of the distance codes 0..29.
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,
                                      15, 17, 19, 23, 27, 31, 35, 43, 51,  59,
                                      67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                    33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

constexpr uint32_t Make(unsigned value, uint32_t flags) { return (static_cast<uint32_t>(value) << 16) | flags; }

// The entry of a symbol, without its lengths, and its number of extra bits.
struct SymbolInfo {
  uint32_t entry;
  unsigned extra;
};

constexpr SymbolInfo Symbol(Alphabet alphabet, unsigned symbol) {
  switch (alphabet) {
    case Alphabet::kLitLen:
      if (symbol < 256) return {Make(symbol, kLiteral), 0};
      if (symbol == 256) return {Make(symbol, kEnd), 0};
      if (symbol < 286) return {Make(kLengthBase[symbol - 257], 0), kLengthExtra[symbol - 257]};
      return {Make(symbol, kInvalid), 0};  // 286, 287: part of the code, never valid data
    case Alphabet::kDist:
      if (symbol < 30) return {Make(kDistBase[symbol], 0), kDistExtra[symbol]};
      return {Make(symbol, kInvalid), 0};  // 30, 31: no base distance
    case Alphabet::kCodeLen:
      return {Make(symbol, 0), 0};
  }
  return {Make(symbol, kInvalid), 0};
}

// Every symbol's entry with its extra bits in the low byte, worked out at compile time:
// a dynamic block builds two tables, and the binary kinds of data have many small blocks.
struct SymbolEntries {
  uint32_t lit_len[kLitLenSymbols];
  uint32_t dist[kDistSymbols];
  uint32_t code_len[kCodeLenSymbols];
  uint8_t reverse[256];  // each byte with its bits in reverse order
};

constexpr SymbolEntries MakeSymbolEntries() {
  SymbolEntries t{};
  for (unsigned s = 0; s < kLitLenSymbols; ++s) {
    SymbolInfo i = Symbol(Alphabet::kLitLen, s);
    t.lit_len[s] = i.entry | i.extra;
  }
  for (unsigned s = 0; s < kDistSymbols; ++s) {
    SymbolInfo i = Symbol(Alphabet::kDist, s);
    t.dist[s] = i.entry | i.extra;
  }
  for (unsigned s = 0; s < kCodeLenSymbols; ++s) t.code_len[s] = Symbol(Alphabet::kCodeLen, s).entry;
  for (unsigned b = 0; b < 256; ++b) {
    unsigned r = 0;
    for (unsigned i = 0; i < 8; ++i) r |= ((b >> i) & 1) << (7 - i);
    t.reverse[b] = static_cast<uint8_t>(r);
  }
  return t;
}

constexpr SymbolEntries kSymbols = MakeSymbolEntries();
static_assert(kSymbols.lit_len[285] == ((258u << 16) | 0), "length code 285 is 258 without extra bits");
static_assert(kSymbols.dist[29] == ((24577u << 16) | 13), "distance code 29");
static_assert(kSymbols.reverse[1] == 0x80 && kSymbols.reverse[0x0F] == 0xF0, "byte reversal");

// The code's `length` low bits in reverse order (length 1..15).
inline unsigned Reverse(unsigned code, unsigned length) {
  unsigned r = (static_cast<unsigned>(kSymbols.reverse[code & 0xFF]) << 8) | kSymbols.reverse[(code >> 8) & 0xFF];
  return r >> (16 - length);
}

}  // namespace

BuildResult BuildTable(const uint8_t* lengths, unsigned count, Alphabet alphabet,
                       unsigned max_root, bool allow_incomplete, uint32_t* table,
                       unsigned capacity, unsigned* root) {
  assert(max_root <= kLitLenRoot);
  assert(count <= (alphabet == Alphabet::kLitLen ? kLitLenSymbols
                   : alphabet == Alphabet::kDist ? kDistSymbols
                                                 : kCodeLenSymbols));
  unsigned length_count[kMaxCodeLength + 1] = {};
  for (unsigned s = 0; s < count; ++s) ++length_count[lengths[s]];
  length_count[0] = 0;

  unsigned max_length = 0;
  for (unsigned len = 1; len <= kMaxCodeLength; ++len)
    if (length_count[len] != 0) max_length = len;
  const unsigned r = max_root;
  const unsigned root_size = 1u << r;
  if (capacity < root_size) return BuildResult::kNoRoom;
  if (max_length == 0) {
    // Length 0: every lookup is invalid without reading a bit.
    for (unsigned i = 0; i < root_size; ++i) table[i] = kInvalid;
    *root = r;
    return BuildResult::kEmpty;
  }

  // Kraft sum: `left` counts the unused codes of the current length.
  int left = 1;
  for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
    left = left * 2 - static_cast<int>(length_count[len]);
    if (left < 0) return BuildResult::kOversubscribed;
  }
  bool complete = left == 0;
  if (!complete && !allow_incomplete) return BuildResult::kIncomplete;

  // The symbols in canonical order: by code length, then by symbol.
  unsigned offset[kMaxCodeLength + 2];
  offset[1] = 0;
  for (unsigned len = 1; len <= kMaxCodeLength; ++len) offset[len + 1] = offset[len] + length_count[len];
  uint16_t sorted[kLitLenSymbols];
  for (unsigned s = 0; s < count; ++s)
    if (lengths[s] != 0) sorted[offset[lengths[s]]++] = static_cast<uint16_t>(s);

  const uint32_t* symbols = alphabet == Alphabet::kLitLen ? kSymbols.lit_len
                            : alphabet == Alphabet::kDist ? kSymbols.dist
                                                          : kSymbols.code_len;
  // The first level grows by doubling: while it is `size` slots wide, a code of that
  // many bits has exactly one slot (its reversed code), and doubling the width copies
  // every entry into the new upper half, which is where a shorter code's slots repeat.
  // Unused slots are invalid; reading them takes as many real bits as tell them apart
  // from every code (the root, or the longest code when that is shorter). A complete
  // code leaves none (every root prefix is a code or begins longer codes, and every
  // second-level table is as wide as its longest code).
  table[0] = kInvalid | (max_length < r ? max_length : r);
  unsigned size = 1;
  unsigned code = 0;  // the next canonical code, of the current length
  unsigned next = 0;  // index into sorted
  const unsigned short_max = max_length < r ? max_length : r;
  for (unsigned len = 1; len <= short_max; ++len) {
    std::memcpy(table + size, table, size * sizeof(uint32_t));
    size <<= 1;
    code <<= 1;
    const uint32_t lengths_field = (len << 8) | len;
    for (unsigned n = length_count[len]; n > 0; --n, ++code)
      table[Reverse(code, len)] = symbols[sorted[next++]] + lengths_field;
  }
  for (; size < root_size; size <<= 1) std::memcpy(table + size, table, size * sizeof(uint32_t));

  // Codes longer than the root go through a second-level table per root prefix, as wide
  // as the longest code under that prefix needs, laid out after the root. The codes
  // come in canonical order, so a prefix's longest code is the last one seen.
  if (max_length > r) {
    uint16_t reversed[kLitLenSymbols];
    uint8_t group_length[1u << kLitLenRoot];
    std::memset(group_length, 0, root_size);
    const unsigned first_long = next;
    unsigned long_code = code;
    for (unsigned len = r + 1; len <= max_length; ++len) {
      long_code <<= 1;
      for (unsigned n = length_count[len]; n > 0; --n, ++long_code, ++next) {
        unsigned rev = Reverse(long_code, len);
        reversed[next] = static_cast<uint16_t>(rev);
        group_length[rev & (root_size - 1)] = static_cast<uint8_t>(len);
      }
    }
    unsigned used = root_size;
    for (unsigned prefix = 0; prefix < root_size; ++prefix) {
      if (group_length[prefix] == 0) continue;
      unsigned width = group_length[prefix] - r;
      unsigned sub_size = 1u << width;
      if (capacity - used < sub_size) return BuildResult::kNoRoom;
      if (!complete)
        for (unsigned i = 0; i < sub_size; ++i) table[used + i] = kInvalid | width;
      table[prefix] = Make(used, kLink) | (width << 8) | r;
      used += sub_size;
    }
    for (unsigned k = first_long; k < next; ++k) {
      const unsigned len = lengths[sorted[k]];
      const unsigned rev = reversed[k];
      const uint32_t link = table[rev & (root_size - 1)];
      uint32_t* sub = table + EntryValue(link);
      const unsigned sub_size = 1u << EntryWidth(link);
      const unsigned sub_length = len - r;
      // The symbol's flags and value, plus its extra bits in the low byte: adding the
      // code's length there gives the bits to consume.
      const uint32_t entry = symbols[sorted[k]] + ((sub_length << 8) | sub_length);
      for (unsigned i = rev >> r; i < sub_size; i += 1u << sub_length) sub[i] = entry;
    }
  }
  *root = r;
  return complete ? BuildResult::kOk : BuildResult::kIncomplete;
}

}  // namespace inflate_tables
}  // namespace sfx
