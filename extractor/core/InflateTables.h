// Two-level Huffman lookup tables of the Deflate decoder, built from code lengths by the
// canonical-code rule of RFC 1951.
//
// A table is indexed by the next `root` bits of the bit buffer (least-significant bit
// first, so codes are stored bit-reversed). Codes no longer than root fill every slot
// that starts with them; a longer code goes through a link to a second-level table of
// its root-bit prefix, indexed by the following bits. A second-level table is as wide
// as the longest code of its prefix needs.
//
// One entry is a 32-bit word:
//   bits 0..7    bits to consume at this level: the code's length here plus the extra
//                bits that follow it (a link: root; an unused slot: the bits that set
//                it apart from every code, at most the width of its level, so a decoder
//                only reports it on real bits)
//   bits 8..11   the code's length at this level (the extra bits start behind it), or
//                a link's table width
//   bit 12       link to a second-level table
//   bit 13       end of block
//   bit 14       invalid code (an unused slot, or a symbol that has no meaning)
//   bits 16..30  value: literal byte, base length or distance, symbol, or link offset
//   bit 31       literal
// An entry with none of the flags is a base value (or a code-length symbol); its value
// plus the extra bits, (next bits & mask(bits 0..7)) >> (bits 8..11), is the length or
// distance.
//
// Building never allocates: the caller gives a table of the capacity its worst case
// needs (constants below, tied down by static_assert) and the builder still checks it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sfx {
namespace inflate_tables {

constexpr unsigned kMaxCodeLength = 15;
constexpr unsigned kLitLenSymbols = 288;   // HLIT may reach 288; 286 and 287 are invalid
constexpr unsigned kDistSymbols = 32;      // HDIST may reach 32; 30 and 31 are invalid
constexpr unsigned kCodeLenSymbols = 19;

constexpr uint32_t kLength = 0x000000FF;
constexpr uint32_t kLink = 1u << 12;
constexpr uint32_t kEnd = 1u << 13;
constexpr uint32_t kInvalid = 1u << 14;
constexpr uint32_t kLiteral = 1u << 31;

inline unsigned EntryBits(uint32_t e) { return e & kLength; }
inline unsigned EntryCodeLength(uint32_t e) { return (e >> 8) & 0xF; }
inline unsigned EntryWidth(uint32_t link) { return (link >> 8) & 0xF; }
inline unsigned EntryValue(uint32_t e) { return (e >> 16) & 0x7FFF; }

// Worst-case table sizes. A second-level table of width w holds 2^w entries; there is
// at most one per root prefix and per long code. For a complete code every subtree is
// complete, so a second-level table of width w serves at least w + 1 codes: the ratio
// 2^w / (w + 1) grows with w, which bounds the sum of all second-level tables by
// n * 2^maxw / (maxw + 1). Incomplete codes (accepted for distances) may spend one
// full-width table per code.
constexpr unsigned Min(unsigned a, unsigned b) { return a < b ? a : b; }
constexpr unsigned CompleteCapacity(unsigned n, unsigned root, unsigned max_length) {
  return (1u << root) +
         Min((1u << root) << (max_length - root),
             (n * (1u << (max_length - root)) + (max_length - root)) / (max_length - root + 1));
}
constexpr unsigned IncompleteCapacity(unsigned n, unsigned root, unsigned max_length) {
  return (1u << root) + Min(n, 1u << root) * (1u << (max_length - root));
}

// First-level widths. Every literal/length table (fixed codes too) is kLitLenRoot bits
// wide and every distance table kDistRoot bits, even when the longest code is shorter
// (its slots then repeat), so the fast loop works with constant masks. 10 bits cover
// nearly every literal of ordinary data in one lookup; longer codes take a link.
constexpr unsigned kLitLenRoot = 10;
constexpr unsigned kDistRoot = 8;
constexpr unsigned kCodeLenRoot = 7;
static_assert(kLitLenRoot >= 9 && kDistRoot >= 5, "fixed codes need no second level");

constexpr unsigned kLitLenCapacity = CompleteCapacity(kLitLenSymbols, kLitLenRoot, kMaxCodeLength);
constexpr unsigned kDistCapacity = IncompleteCapacity(kDistSymbols, kDistRoot, kMaxCodeLength);
constexpr unsigned kCodeLenCapacity = 1u << kCodeLenRoot;  // code-length codes are <= 7 bits
constexpr unsigned kFixedLitLenCapacity = 1u << kLitLenRoot;  // fixed codes are <= 9 bits
constexpr unsigned kFixedDistCapacity = 1u << kDistRoot;
static_assert(kLitLenCapacity == 1024 + 1536, "literal/length worst case");
static_assert(kDistCapacity == 256 + 32 * 128, "distance worst case");
// Link offsets and base values must fit the 15-bit value field.
static_assert(kDistCapacity < 0x8000 && kLitLenCapacity < 0x8000, "offsets fit an entry");

// Which meaning the symbols of a table have.
enum class Alphabet { kLitLen, kDist, kCodeLen };

enum class BuildResult {
  kOk,
  kEmpty,           // no code has a length
  kIncomplete,      // lengths leave codes unused (only allowed when asked)
  kOversubscribed,  // more codes than the lengths allow
  kNoRoom,          // the table capacity was too small (cannot happen with the constants)
};

// Builds the table for lengths[0..count). max_root is the first-level width (also when
// the longest code is shorter: its entries then fill several slots each); it is returned
// in *root. With allow_incomplete the unused slots of an incomplete code become invalid
// entries that consume as many bits as the longest code (or the root, when the longest
// code is longer). An empty code is reported as kEmpty and leaves a table of invalid
// entries that consume no bit (usable when an empty distance code is allowed).
BuildResult BuildTable(const uint8_t* lengths, unsigned count, Alphabet alphabet,
                       unsigned max_root, bool allow_incomplete, uint32_t* table,
                       unsigned capacity, unsigned* root);

}  // namespace inflate_tables
}  // namespace sfx
