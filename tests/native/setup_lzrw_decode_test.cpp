// DecodeBlock: hand-made blocks built item by item, the format's edge cases, and every
// kind of malformed block (which must be reported, never read or written out of bounds).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "setup/package/Lzrw1kh.h"

namespace {

using Bytes = std::vector<uint8_t>;
using LZRW1KH::DecodeBlock;
using LZRW1KH::DecodeStatus;

// Builds a compressed block field by field: the kind byte, then control words, each in
// front of the (up to) 16 items it steers.
class Block {
 public:
  explicit Block(uint8_t kind = 0x00) { bytes_ = {kind, 0, 0}; }
  Block& Literal(uint8_t b) {
    Item(false);
    bytes_.push_back(b);  // the byte itself
    return *this;
  }
  Block& Copy(unsigned distance, unsigned length) {
    Item(true);
    bytes_.push_back(uint8_t(distance >> 4));                       // distance, high 8 bits
    bytes_.push_back(uint8_t(((distance & 15) << 4) | (length - 3)));  // distance low 4, length - 3
    return *this;
  }
  Block& Run(unsigned length, uint8_t b) {
    Item(true);
    bytes_.push_back(0);                             // distance 0: a run
    bytes_.push_back(uint8_t((length - 16) >> 8));   // length - 16, high bits
    bytes_.push_back(uint8_t(length - 16));          // length - 16, low 8 bits
    bytes_.push_back(b);                             // the byte to repeat
    return *this;
  }
  const Bytes& bytes() const { return bytes_; }

 private:
  void Item(bool copyOrRun) {
    if (items_ == 16) {
      controlAt_ = bytes_.size();
      bytes_.push_back(0);
      bytes_.push_back(0);
      items_ = 0;
    }
    if (copyOrRun) {
      const unsigned bit = 0x8000u >> items_;
      bytes_[controlAt_] |= uint8_t(bit >> 8);
      bytes_[controlAt_ + 1] |= uint8_t(bit);
    }
    ++items_;
  }
  Bytes bytes_;
  size_t controlAt_ = 1;
  unsigned items_ = 0;
};

struct Decoded {
  DecodeStatus status;
  Bytes out;
};

// Decodes from an exact-size copy of the input (so AddressSanitizer sees any over-read)
// into a buffer of the given capacity followed by a canary that must stay untouched.
Decoded Decode(const Bytes& block, size_t capacity = 32784) {
  Bytes in(block);
  Bytes out(capacity + 64, 0xCD);
  const LZRW1KH::DecodeResult r = DecodeBlock(in.data(), in.size(), out.data(), capacity);
  for (size_t i = capacity; i < out.size(); ++i) EXPECT_EQ(out[i], 0xCD) << "written past capacity at " << i;
  Decoded d{r.status, {}};
  if (r.status == DecodeStatus::kOk) d.out.assign(out.begin(), out.begin() + r.length);
  return d;
}

TEST(LzrwDecode, StoredBlockDecodesToItsBytesAfterTheKind) {
  const Bytes block = {0x80, 'a', 'b', 'c'};
  const Decoded d = Decode(block);
  ASSERT_EQ(d.status, DecodeStatus::kOk);
  EXPECT_EQ(d.out, (Bytes{'a', 'b', 'c'}));
  const Decoded empty = Decode({0x80});
  ASSERT_EQ(empty.status, DecodeStatus::kOk);
  EXPECT_TRUE(empty.out.empty());
}

TEST(LzrwDecode, StoredBlockOfExactly32768BytesAndOneMore) {
  Bytes block(32769, 'x');
  block[0] = 0x80;
  EXPECT_EQ(Decode(block).out.size(), 32768u);
  block.push_back('y');  // 32769 decoded bytes
  EXPECT_EQ(Decode(block).status, DecodeStatus::kBadData);
}

TEST(LzrwDecode, EmptyCompressedBlock) {
  const Decoded d = Decode({0, 0, 0});  // kind, control word 0, no items
  ASSERT_EQ(d.status, DecodeStatus::kOk);
  EXPECT_TRUE(d.out.empty());
}

TEST(LzrwDecode, SeventeenthItemFollowsTheSecondControlWord) {
  Block b;
  Bytes expected;
  for (int i = 0; i < 17; ++i) {
    b.Literal(uint8_t('A' + i));
    expected.push_back(uint8_t('A' + i));
  }
  ASSERT_EQ(b.bytes().size(), 1u + 2 + 16 + 2 + 1);
  EXPECT_EQ(b.bytes()[19], 0);  // second control word
  EXPECT_EQ(b.bytes()[21], 'Q');
  EXPECT_EQ(Decode(b.bytes()).out, expected);
}

TEST(LzrwDecode, CopyOfDistanceOneRepeatsTheLastByte) {
  Block b;
  b.Literal('z').Copy(1, 18);
  EXPECT_EQ(Decode(b.bytes()).out, Bytes(19, 'z'));
}

TEST(LzrwDecode, RunOfTheLongestLength) {
  const Bytes block = {0x00, 0x80, 0x00, 0, 15, 255, 'x'};  // control 32768, run 0,15,255,x
  const Decoded d = Decode(block);
  ASSERT_EQ(d.status, DecodeStatus::kOk);
  EXPECT_EQ(d.out, Bytes(4111, 'x'));
}

TEST(LzrwDecode, ControlBitsAreTakenFromTheHighestDown) {
  Block b;
  b.Run(16, 'r');
  for (int i = 0; i < 15; ++i) b.Literal(uint8_t('a' + i));
  EXPECT_EQ(b.bytes()[1], 0x80);
  EXPECT_EQ(b.bytes()[2], 0x00);
  Bytes expected(16, 'r');
  for (int i = 0; i < 15; ++i) expected.push_back(uint8_t('a' + i));
  EXPECT_EQ(Decode(b.bytes()).out, expected);
}

// Copies of every length from every short distance, overlapping or not, against the
// byte-by-byte definition (the decoder copies in chunks when it can).
TEST(LzrwDecode, CopiesMatchByteByByteDefinition) {
  for (unsigned distance : {1u, 2u, 3u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 18u, 40u}) {
    for (unsigned length = 3; length <= 18; ++length) {
      Block b;
      Bytes expected;
      for (unsigned i = 0; i < 40; ++i) {
        b.Literal(uint8_t(i * 7 + 1));
        expected.push_back(uint8_t(i * 7 + 1));
      }
      b.Copy(distance, length);
      for (unsigned k = 0; k < length; ++k) expected.push_back(expected[expected.size() - distance]);
      b.Literal('!');
      expected.push_back('!');
      EXPECT_EQ(Decode(b.bytes()).out, expected) << "distance " << distance << " length " << length;
    }
  }
}

TEST(LzrwDecode, SixteenLiteralsFastPathAndTailLiterals) {
  Block b;
  Bytes expected;
  for (int i = 0; i < 53; ++i) {
    b.Literal(uint8_t(i));
    expected.push_back(uint8_t(i));
  }
  EXPECT_EQ(Decode(b.bytes()).out, expected);
}

TEST(LzrwDecode, OutputOfExactly32768Bytes) {
  Block b;
  for (int i = 0; i < 7; ++i) b.Run(4111, 'q');
  b.Run(32768 - 7 * 4111, 'q');
  const Decoded d = Decode(b.bytes());
  ASSERT_EQ(d.status, DecodeStatus::kOk);
  EXPECT_EQ(d.out.size(), 32768u);
}

struct BadCase {
  const char* what;
  Bytes block;
  size_t capacity;
};

TEST(LzrwDecode, MalformedBlocksAreBadData) {
  Block longRuns;
  for (int i = 0; i < 8; ++i) longRuns.Run(4111, 'q');
  Block copyAtStart;
  copyAtStart.Copy(1, 3);
  Block copyTooFar;
  copyTooFar.Literal('a').Literal('b').Copy(3, 3);
  Block literalsThenControl;
  for (int i = 0; i < 16; ++i) literalsThenControl.Literal('a');
  Bytes controlOnly = literalsThenControl.bytes();
  controlOnly.push_back(0);
  controlOnly.push_back(0);  // a control word that no item follows
  Bytes halfControl = literalsThenControl.bytes();
  halfControl.push_back(0);  // one byte of a control word
  Block run;
  run.Run(20, 'r');
  Bytes cutRun = run.bytes();
  cutRun.pop_back();  // run item missing its byte
  Block copy;
  copy.Literal('a').Copy(1, 5);
  Bytes cutCopy = copy.bytes();
  cutCopy.pop_back();  // copy item missing its second byte
  Block smallOut;
  smallOut.Run(100, 'x');
  Block literals;
  for (int i = 0; i < 10; ++i) literals.Literal('l');

  const std::vector<BadCase> cases = {
      {"empty block", {}, 32784},
      {"compressed kind without a control word", {0x00}, 32784},
      {"compressed kind with half a control word", {0x00, 0x00}, 32784},
      {"output past 32768 bytes", longRuns.bytes(), 40000},
      {"copy before any output", copyAtStart.bytes(), 32784},
      {"copy reaching before the block start", copyTooFar.bytes(), 32784},
      {"control word without an item", controlOnly, 32784},
      {"control word cut short", halfControl, 32784},
      {"run item past the end", cutRun, 32784},
      {"copy item past the end", cutCopy, 32784},
      {"run past the output capacity", smallOut.bytes(), 99},
      {"literals past the output capacity", literals.bytes(), 9},
      {"stored block past the output capacity", {0x80, 1, 2, 3}, 2},
  };
  for (const BadCase& c : cases) EXPECT_EQ(Decode(c.block, c.capacity).status, DecodeStatus::kBadData) << c.what;
}

TEST(LzrwDecode, SmallCapacityIsRespectedByChunkedCopies) {
  // 20 literals then an 18-byte copy from distance 16: needs 38 bytes of output.
  Block b;
  for (int i = 0; i < 20; ++i) b.Literal(uint8_t(i));
  b.Copy(16, 18);
  EXPECT_EQ(Decode(b.bytes(), 38).status, DecodeStatus::kOk);
  EXPECT_EQ(Decode(b.bytes(), 37).status, DecodeStatus::kBadData);
  EXPECT_EQ(Decode(b.bytes(), 40).out.size(), 38u);
}

TEST(LzrwDecode, EveryTruncationIsSafe) {
  Block b;
  for (int i = 0; i < 30; ++i) b.Literal(uint8_t('a' + i % 26));
  b.Copy(10, 12).Run(300, 'R').Copy(4, 3).Literal('.');
  const Bytes full = b.bytes();
  const Decoded whole = Decode(full);
  ASSERT_EQ(whole.status, DecodeStatus::kOk);
  for (size_t n = 0; n < full.size(); ++n) {
    const Decoded d = Decode(Bytes(full.begin(), full.begin() + n));
    if (d.status == DecodeStatus::kOk) {
      ASSERT_LE(d.out.size(), whole.out.size());
      EXPECT_TRUE(std::equal(d.out.begin(), d.out.end(), whole.out.begin())) << "prefix " << n;
    }
  }
}

}  // namespace
