// Hand-made Deflate streams, built field by field, for every edge the decoder decides:
// block types, stored lengths, code sets that are over-subscribed, incomplete or empty,
// HLIT 287/288, repeat codes, distance codes 30/31, distances before the entry's start,
// and output that ends exactly on the window's edge.
#include <gtest/gtest.h>

#include "tests/native/extractor_inflate_support.h"

namespace sfx {
namespace {

using namespace testing_inflate;

Bytes Str(const char* s) { return Bytes(s, s + std::strlen(s)); }

class InflateEdge : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(inflater_.Ok()); }
  Result Decode(const Bytes& in) { return testing_inflate::Decode(inflater_, in); }
  Inflater inflater_;
};

// A small complete literal/length set: 'A', 'B', end of block and length code 257
// (length 3), two bits each.
std::vector<uint8_t> SmallLitLen() {
  std::vector<uint8_t> lit(258, 0);
  lit['A'] = 2;
  lit['B'] = 2;
  lit[256] = 2;
  lit[257] = 2;
  return lit;
}

// ---- Block types and stored blocks --------------------------------------------------

TEST_F(InflateEdge, BlockType3IsBadBlock) {
  BitWriter w;
  w.Bits(1, 1);  // BFINAL
  w.Bits(3, 2);  // BTYPE 3: reserved
  w.Bits(0, 5);
  EXPECT_EQ(Decode(w.Data()).status, InflateStatus::kBadBlock);
}

TEST_F(InflateEdge, StoredBlocks) {
  struct Case {
    const char* name;
    uint32_t len, nlen;
    InflateStatus status;
  } cases[] = {
      {"matching length", 5, 0xFFFF ^ 5, InflateStatus::kOk},
      {"empty block", 0, 0xFFFF, InflateStatus::kOk},
      {"complement off by one bit", 5, (0xFFFF ^ 5) ^ 0x0100, InflateStatus::kBadData},
      {"complement equal to length", 5, 5, InflateStatus::kBadData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitWriter w;
    w.Bits(1, 1).Bits(0, 2);  // BFINAL, BTYPE 0: stored
    w.Bits(0x15, 5);          // padding to the byte boundary: ignored whatever it holds
    w.Bits(c.len, 16);        // LEN
    w.Bits(c.nlen, 16);       // NLEN
    for (uint32_t i = 0; i < c.len; ++i) w.Byte(static_cast<uint8_t>('a' + i));
    Result r = Decode(w.Data());
    EXPECT_EQ(r.status, c.status);
    if (c.status == InflateStatus::kOk) {
      Bytes expected = Str("abcde");
      expected.resize(c.len);
      EXPECT_EQ(r.output, expected);
    }
  }
}

TEST_F(InflateEdge, BlocksOfEveryTypeChained) {
  BitWriter w;
  w.Bits(0, 1).Bits(0, 2).Align();  // stored, not last
  w.Bits(3, 16).Bits(0xFFFF ^ 3, 16).Byte('x').Byte('y').Byte('z');
  w.Bits(0, 1).Bits(1, 2);  // fixed, not last
  FixedLiteral(w, 'A');
  FixedEnd(w);
  std::vector<uint32_t> lc, dc;
  WriteDynamicHeader(w, true, SmallLitLen(), {1}, &lc, &dc);  // dynamic, last
  w.Code(lc['B'], 2).Code(lc[256], 2);
  Result r = Decode(w.Data());
  ASSERT_EQ(r.status, InflateStatus::kOk);
  EXPECT_EQ(r.output, Str("xyzAB"));
}

// The block after the last one, and anything behind it, is not read.
TEST_F(InflateEdge, NothingReadAfterTheLastBlock) {
  BitWriter w;
  w.Bits(1, 1).Bits(1, 2);
  FixedLiteral(w, 'q');
  FixedEnd(w);
  w.Align();
  size_t streamSize = w.Data().size();
  w.Byte(0xFF).Byte(0xFF);  // would be block type 3
  Result r = Decode(w.Data());
  ASSERT_EQ(r.status, InflateStatus::kOk);
  EXPECT_EQ(r.output, Str("q"));
  EXPECT_EQ(r.totalIn, streamSize);
}

// ---- Fixed blocks ------------------------------------------------------------------

TEST_F(InflateEdge, FixedInvalidCodes) {
  struct Case {
    const char* name;
    unsigned litLen;  // 257..287 length code or literal
    unsigned distCode;
    InflateStatus status;
  } cases[] = {
      {"length code 286", 286, 0, InflateStatus::kBadData},
      {"length code 287", 287, 0, InflateStatus::kBadData},
      {"distance code 30", 257, 30, InflateStatus::kBadData},
      {"distance code 31", 257, 31, InflateStatus::kBadData},
      {"distance code 0", 257, 0, InflateStatus::kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitWriter w;
    w.Bits(1, 1).Bits(1, 2);
    FixedLiteral(w, 'a');
    FixedLiteral(w, c.litLen);
    if (c.litLen < 286) w.Code(c.distCode, 5);
    FixedEnd(w);
    Result r = Decode(w.Data());
    EXPECT_EQ(r.status, c.status);
    if (c.status == InflateStatus::kOk) {
      EXPECT_EQ(r.output, Str("aaaa"));
    }
  }
}

// A distance reaching before the entry's first byte is invalid, also when the window
// still holds an earlier entry's bytes.
TEST_F(InflateEdge, DistanceBeforeTheEntryStart) {
  Bytes earlier = ZlibDeflate(MakeData(DataKind::kRandom, 40000), 6, Z_DEFAULT_STRATEGY);
  for (bool afterEarlierEntry : {false, true}) {
    for (unsigned distCode : {0u, 1u, 2u}) {  // distances 1, 2, 3 after 2 bytes
      SCOPED_TRACE("distance code " + std::to_string(distCode) + (afterEarlierEntry ? " after entry" : ""));
      if (afterEarlierEntry) {
        ASSERT_EQ(Decode(earlier).status, InflateStatus::kOk);
      }
      BitWriter w;
      w.Bits(1, 1).Bits(1, 2);
      FixedLiteral(w, 'a');
      FixedLiteral(w, 'b');
      FixedLiteral(w, 257);  // length 3
      w.Code(distCode, 5);
      FixedEnd(w);
      Result r = Decode(w.Data());
      if (distCode < 2) {
        ASSERT_EQ(r.status, InflateStatus::kOk);
        EXPECT_EQ(r.output, distCode == 0 ? Str("abbbb") : Str("ababa"));
      } else {
        EXPECT_EQ(r.status, InflateStatus::kBadData);
      }
    }
  }
}

// Exactly 32768 bytes: one flush when the window fills and a final flush of 0 bytes;
// built with fixed codes (the fast path) and with stored blocks.
TEST_F(InflateEdge, OutputOfExactlyOneWindow) {
  BitWriter fixed;
  fixed.Bits(1, 1).Bits(1, 2);
  FixedLiteral(fixed, 'z');
  for (int i = 0; i < 127; ++i) {
    FixedLiteral(fixed, 285);  // length 258
    fixed.Code(0, 5);          // distance 1
  }
  FixedLiteral(fixed, 'y');  // 1 + 127 * 258 + 1 = 32768
  FixedEnd(fixed);

  BitWriter stored;
  stored.Bits(1, 1).Bits(0, 2).Align();
  stored.Bits(32768, 16).Bits(0xFFFF ^ 32768, 16);
  for (int i = 0; i < 32768; ++i) stored.Byte(static_cast<uint8_t>(i * 7));

  for (const BitWriter* w : {&fixed, &stored}) {
    Result r = Decode(w->Data());
    ASSERT_EQ(r.status, InflateStatus::kOk);
    ASSERT_EQ(r.flushes, (std::vector<size_t>{32768, 0}));
    EXPECT_EQ(r.output.size(), 32768u);
    EXPECT_EQ(r.crc, ZlibCrc(r.output));
  }
}

// ---- Dynamic blocks: HLIT 287 and 288 --------------------------------------------------

TEST_F(InflateEdge, Hlit287And288AcceptedButCodes286And287Invalid) {
  std::vector<uint8_t> lit288(288, 6);  // 256 x 9 bits + 32 x 6 bits: complete
  for (int i = 0; i < 256; ++i) lit288[i] = 9;
  std::vector<uint8_t> lit287(287, 6);  // 256 x 9 + 30 x 6 + 1 x 5: complete
  for (int i = 0; i < 256; ++i) lit287[i] = 9;
  lit287[286] = 5;
  struct Case {
    const char* name;
    const std::vector<uint8_t>* lit;
    int symbol;  // sent after 'A'; -1: none
    InflateStatus status;
  } cases[] = {
      {"HLIT 288, literal and end", &lit288, -1, InflateStatus::kOk},
      {"HLIT 288, code 286", &lit288, 286, InflateStatus::kBadData},
      {"HLIT 288, code 287", &lit288, 287, InflateStatus::kBadData},
      {"HLIT 287, literal and end", &lit287, -1, InflateStatus::kOk},
      {"HLIT 287, code 286", &lit287, 286, InflateStatus::kBadData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitWriter w;
    std::vector<uint32_t> lc;
    WriteDynamicHeader(w, true, *c.lit, {1}, &lc, nullptr);
    w.Code(lc['A'], (*c.lit)['A']);
    if (c.symbol >= 0) w.Code(lc[c.symbol], (*c.lit)[c.symbol]).Code(0, 1);
    w.Code(lc[256], (*c.lit)[256]);
    Result r = Decode(w.Data());
    EXPECT_EQ(r.status, c.status);
    if (c.status == InflateStatus::kOk) {
      EXPECT_EQ(r.output, Str("A"));
    }
  }
}

// ---- Dynamic blocks: the code-length sequence ---------------------------------------

// A repeat code 16 at the very start repeats length 0; after a run of zeros (17) it
// repeats 0 as well, as the previous code length then is 0.
TEST_F(InflateEdge, RepeatCode16RepeatsZeroAtStartAndAfterZeroRun) {
  // Code-length code: 0..12, 16 and 17 four bits (15/16), 14 and 15 five bits (2/32).
  std::vector<uint8_t> cl(19, 0);
  for (int i = 0; i <= 12; ++i) cl[i] = 4;
  cl[16] = 4;
  cl[17] = 4;
  cl[14] = 5;
  cl[15] = 5;
  struct Case {
    const char* name;
    std::vector<CodeLengthSymbol> zeros;  // how the lengths of literals 0..5 are sent
  } cases[] = {
      {"16 first", {{16, 0}, {16, 0}}},    // twice 3 copies of the length before: none yet
      {"17 then 16", {{17, 0}, {16, 0}}},  // 3 zeros, then 3 copies of 0
  };
  // Literal/length lengths 6..255: 8 bits (250/256), 256: 7 (2/256), 257: 6 (4/256).
  std::vector<uint8_t> lit(258, 8);
  for (int i = 0; i < 6; ++i) lit[i] = 0;
  lit[256] = 7;
  lit[257] = 6;
  std::vector<uint32_t> lc = CanonicalCodes(lit);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitWriter w;
    DynamicBlockWriter d(w, cl);
    d.Header(true, 258, 1);
    for (const CodeLengthSymbol& s : c.zeros) d.Symbol(s);
    for (int i = 6; i < 258; ++i) d.Symbol({lit[i], 0});
    d.Symbol({1, 0});  // the single distance code: one bit
    w.Code(lc['C'], 8).Code(lc[257], 6).Code(0, 1).Code(lc[256], 7);
    Result r = Decode(w.Data());
    ASSERT_EQ(r.status, InflateStatus::kOk);
    EXPECT_EQ(r.output, Str("CCCC"));
  }
}

TEST_F(InflateEdge, RepeatRunningPastTheCodeLengthsIsInvalid) {
  // Code-length code: 1, 2 and 18 two bits, 16 and 17 three bits (complete).
  std::vector<uint8_t> cl(19, 0);
  cl[1] = 2;
  cl[2] = 2;
  cl[18] = 2;
  cl[16] = 3;
  cl[17] = 3;
  struct Case {
    const char* name;
    CodeLengthSymbol distance;  // how the one distance length (the 259th) is sent
    InflateStatus status;
  } cases[] = {
      {"fills exactly", {1, 0}, InflateStatus::kOk},
      {"16 runs past", {16, 0}, InflateStatus::kBadData},
      {"17 runs past", {17, 0}, InflateStatus::kBadData},
  };
  std::vector<uint32_t> lc = CanonicalCodes(SmallLitLen());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitWriter w;
    DynamicBlockWriter d(w, cl);
    d.Header(true, 258, 1);
    d.Symbol({18, 65 - 11});   // literals 0..64: zero
    d.Symbol({2, 0});          // 'A'
    d.Symbol({2, 0});          // 'B'
    d.Symbol({18, 138 - 11});  // 67..204: zero
    d.Symbol({18, 51 - 11});   // 205..255: zero
    d.Symbol({2, 0});          // end of block
    d.Symbol({2, 0});          // length code 257
    d.Symbol(c.distance);
    w.Code(lc['A'], 2).Code(lc[257], 2).Code(0, 1).Code(lc[256], 2);
    Result r = Decode(w.Data());
    EXPECT_EQ(r.status, c.status);
    if (c.status == InflateStatus::kOk) {
      EXPECT_EQ(r.output, Str("AAAA"));
    }
  }
}

// ---- Dynamic blocks: code sets ------------------------------------------------------

TEST_F(InflateEdge, CodeSetsOverSubscribedIncompleteOrEmpty) {
  std::vector<uint8_t> litOver(257, 8);      // 257 x 8 bits: one too many
  std::vector<uint8_t> litIncomplete(257, 9);  // 257 x 9 bits: half unused
  std::vector<uint8_t> litEmpty(257, 0);
  // HLIT 258 whose length code 257 has no length: no length symbol can occur, yet the
  // block counts one, and without distance codes it is refused.
  std::vector<uint8_t> litUnusedLength(258, 0);
  litUnusedLength['A'] = litUnusedLength['B'] = litUnusedLength['C'] = litUnusedLength[256] = 2;
  struct Case {
    const char* name;
    std::vector<uint8_t> lit, dist;
    InflateStatus status;
  } cases[] = {
      {"literal/length over-subscribed", litOver, {1}, InflateStatus::kBadBlock},
      {"literal/length incomplete", litIncomplete, {1}, InflateStatus::kBadData},
      {"literal/length empty", litEmpty, {1}, InflateStatus::kBadData},
      {"distance over-subscribed", SmallLitLen(), {1, 1, 1}, InflateStatus::kBadBlock},
      {"length codes without distance codes", SmallLitLen(), {0}, InflateStatus::kBadData},
      {"HLIT 258 without distance codes, no length in use", litUnusedLength, {0}, InflateStatus::kBadData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitWriter w;
    WriteDynamicHeader(w, true, c.lit, c.dist, nullptr, nullptr);
    w.Bits(0, 32);
    EXPECT_EQ(Decode(w.Data()).status, c.status);
  }
}

TEST_F(InflateEdge, CodeLengthCodeOverSubscribedIncompleteOrEmpty) {
  std::vector<uint8_t> over(19, 4);        // 19 x 4 bits
  std::vector<uint8_t> incomplete(19, 0);  // 15 x 4 bits
  for (int i = 0; i < 15; ++i) incomplete[i] = 4;
  std::vector<uint8_t> empty(19, 0);
  struct Case {
    const char* name;
    std::vector<uint8_t> cl;
    InflateStatus status;
  } cases[] = {
      {"over-subscribed", over, InflateStatus::kBadBlock},
      {"incomplete", incomplete, InflateStatus::kBadData},
      {"empty", empty, InflateStatus::kBadData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitWriter w;
    DynamicBlockWriter d(w, c.cl);
    d.Header(true, 257, 1);
    w.Bits(0, 32).Bits(0, 32);
    EXPECT_EQ(Decode(w.Data()).status, c.status);
  }
}

// A block of literals only may have no distance code at all (HLIT 257; with more
// literal/length codes see CodeSetsOverSubscribedIncompleteOrEmpty).
TEST_F(InflateEdge, LiteralOnlyBlockWithoutDistanceCodes) {
  std::vector<uint8_t> lit(257, 9);
  lit[256] = 1;
  BitWriter w;
  std::vector<uint32_t> lc;
  WriteDynamicHeader(w, true, lit, {0}, &lc, nullptr);
  w.Code(lc['O'], 9).Code(lc['K'], 9).Code(lc[256], 1);
  Result r = Decode(w.Data());
  ASSERT_EQ(r.status, InflateStatus::kOk);
  EXPECT_EQ(r.output, Str("OK"));
}

// Incomplete distance sets are accepted (a single one-bit code among them); the codes
// they leave unused, and the codes 30 and 31, are invalid data when they occur. Each
// case is decoded three ways: as it is (the careful path), cut right behind the distance
// code (an unused slot is known from the code's own bits, not from a table's full
// width, so the cut stream is invalid data, not input that ran out), and between 40
// literals and 64 more, so that the fast loop meets the distance code.
TEST_F(InflateEdge, DistanceCodes) {
  std::vector<uint8_t> all32(32, 5);  // complete, including codes 30 and 31
  std::vector<uint8_t> single{1};
  std::vector<uint8_t> singleTwoBits{2};
  // Distance 1 as a 15-bit code (in a second-level table that is mostly unused), and
  // distance 2 as a one-bit code.
  std::vector<uint8_t> longIncomplete{15, 1};
  struct Case {
    const char* name;
    std::vector<uint8_t> dist;
    unsigned code, bits;  // the distance code sent, as a Huffman code of `bits`
    InflateStatus status;
    const char* output;
  } cases[] = {
      {"single code", single, 0, 1, InflateStatus::kOk, "ABBBB"},
      {"single code, unused slot", single, 1, 1, InflateStatus::kBadData, nullptr},
      {"single two-bit code", singleTwoBits, 0, 2, InflateStatus::kOk, "ABBBB"},
      {"single two-bit code, unused slot", singleTwoBits, 1, 2, InflateStatus::kBadData, nullptr},
      {"code 30", all32, 30, 5, InflateStatus::kBadData, nullptr},
      {"code 31", all32, 31, 5, InflateStatus::kBadData, nullptr},
      {"code 1", all32, 1, 5, InflateStatus::kOk, "ABABA"},
      {"15-bit code", longIncomplete, 0x4000, 15, InflateStatus::kOk, "ABBBB"},
      {"unused 15-bit slot", longIncomplete, 0x4001, 15, InflateStatus::kBadData, nullptr},
      {"one-bit code", longIncomplete, 0, 1, InflateStatus::kOk, "ABABA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int way = 0; way < 3; ++way) {
      SCOPED_TRACE(way == 0 ? "as it is" : way == 1 ? "cut behind the distance" : "among literals");
      if (way == 1 && c.status == InflateStatus::kOk) continue;
      const size_t before = way == 2 ? 40 : 0;
      const size_t after = way == 2 ? 64 : 0;
      BitWriter w;
      std::vector<uint32_t> lc;
      WriteDynamicHeader(w, true, SmallLitLen(), c.dist, &lc, nullptr);
      for (size_t i = 0; i < before; ++i) w.Code(lc['A'], 2);
      w.Code(lc['A'], 2).Code(lc['B'], 2).Code(lc[257], 2).Code(c.code, c.bits);
      if (way != 1) {
        for (size_t i = 0; i < after; ++i) w.Code(lc['B'], 2);
        w.Code(lc[256], 2);
      }
      Result r = Decode(w.Data());
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.abortFlag, 0);
      if (c.output != nullptr) {
        Bytes expected(before, 'A');
        Bytes middle = Str(c.output);
        expected.insert(expected.end(), middle.begin(), middle.end());
        expected.insert(expected.end(), after, 'B');
        EXPECT_EQ(r.output, expected);
      }
    }
  }
}

}  // namespace
}  // namespace sfx
