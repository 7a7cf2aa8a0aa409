// The traditional ZIP encryption: a known-answer vector, the header check with both
// check bytes, and the decoder reading encrypted streams (also across volume edges).
#include <gtest/gtest.h>

#include "extractor/core/ZipCrypto.h"
#include "tests/native/extractor_inflate_support.h"

namespace sfx {
namespace {

using namespace testing_inflate;

// Encrypts a 12-byte header (11 filler bytes and the check byte) and the data with a
// password, as a packer does.
Bytes Encrypt(const char* password, uint8_t checkByte, const Bytes& data) {
  ZipCrypto keys;
  keys.Init(password);
  Bytes out;
  for (int i = 0; i < 11; ++i) out.push_back(keys.EncryptByte(static_cast<uint8_t>(0x11 * (i + 1))));
  out.push_back(keys.EncryptByte(checkByte));
  for (uint8_t b : data) out.push_back(keys.EncryptByte(b));
  return out;
}

// Made with an independent implementation and decrypted by another ZIP reader: password
// "heslo", header 11 22 .. BB and the CRC's high byte 0x78, then "Parvane test".
TEST(ZipCrypto, KnownAnswer) {
  const uint8_t expected[24] = {0xce, 0x6f, 0x09, 0x26, 0xe0, 0xb4, 0xb7, 0x5e, 0x5d, 0x6f, 0xfe, 0xec,
                                0x7f, 0xc0, 0xe9, 0xcb, 0xf2, 0xa3, 0x4c, 0xb8, 0xb1, 0x02, 0xca, 0x2f};
  const char* text = "Parvane test";
  Bytes cipher = Encrypt("heslo", 0x78, Bytes(text, text + 12));
  EXPECT_EQ(cipher, Bytes(expected, expected + 24));

  ZipCrypto keys;
  ASSERT_TRUE(keys.CheckHeader("heslo", expected, 0x78));
  uint8_t plain[12];
  keys.Decrypt(expected + 12, plain, 12);
  EXPECT_EQ(Bytes(plain, plain + 12), Bytes(text, text + 12));
}

TEST(ZipCrypto, HeaderCheck) {
  Bytes cipher = Encrypt("Tajné heslo", 0x9C, {});
  ZipCrypto keys;
  struct Case {
    const char* password;
    uint8_t check;
    bool ok;
  } cases[] = {
      {"Tajné heslo", 0x9C, true},
      {"Tajné heslo", 0x9D, false},
      {"tajné heslo", 0x9C, false},
      {"", 0x9C, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    EXPECT_EQ(keys.CheckHeader(c.password, cipher.data(), c.check), c.ok);
  }
}

TEST(ZipCrypto, CheckByteComesFromTimeWithDataDescriptor) {
  EXPECT_EQ(ZipCrypto::CheckByte(0x0001, 0xA1B2C3D4u, 0x5E), 0xA1);
  EXPECT_EQ(ZipCrypto::CheckByte(0x0009, 0xA1B2C3D4u, 0x5E), 0x5E);
  EXPECT_EQ(ZipCrypto::CheckByte(0x0008, 0xA1B2C3D4u, 0x5E), 0x5E);
}

TEST(ZipCrypto, DecryptInPlaceRoundTrip) {
  Bytes data = MakeData(DataKind::kRandom, 1000);
  Bytes cipher = Encrypt("p", 0, data);
  ZipCrypto keys;
  ASSERT_TRUE(keys.CheckHeader("p", cipher.data(), 0));
  keys.Decrypt(cipher.data() + 12, cipher.data() + 12, 1000);  // in == out
  EXPECT_EQ(Bytes(cipher.begin() + 12, cipher.end()), data);
}

// Decodes an encrypted entry: header check, then the decoder with the keys.
Result DecodeEncrypted(Inflater& inflater, const Bytes& cipher, const char* password,
                       uint8_t check, std::vector<size_t> cuts = {}) {
  ZipCrypto keys;
  EXPECT_TRUE(keys.CheckHeader(password, cipher.data(), check));
  Bytes body(cipher.begin() + 12, cipher.end());
  Options opt;
  opt.keys = &keys;
  opt.cuts = std::move(cuts);
  return Decode(inflater, body, opt);
}

TEST(ZipCrypto, DecoderReadsEncryptedStreams) {
  Inflater inflater;
  ASSERT_TRUE(inflater.Ok());
  for (DataKind kind : {DataKind::kText, DataKind::kRepetitive, DataKind::kRandom}) {
    Bytes data = MakeData(kind, 200000, 3);
    uint32_t crc = ZlibCrc(data);
    for (int level : {0, 1, 6, 9}) {
      SCOPED_TRACE(std::string(KindName(kind)) + " level " + std::to_string(level));
      Bytes cipher = Encrypt("heslo", static_cast<uint8_t>(crc >> 24), ZlibDeflate(data, level, Z_DEFAULT_STRATEGY));
      Result r = DecodeEncrypted(inflater, cipher, "heslo", static_cast<uint8_t>(crc >> 24));
      ASSERT_EQ(r.status, InflateStatus::kOk);
      ASSERT_TRUE(r.output == data);
      EXPECT_EQ(r.crc, crc);
    }
  }
}

// Volume edges at every point of a small encrypted stream (stored and compressed).
TEST(ZipCrypto, EncryptedStreamSplitAtEveryPoint) {
  Inflater inflater;
  ASSERT_TRUE(inflater.Ok());
  Bytes data = MakeData(DataKind::kText, 2000, 12);
  for (int level : {0, 6}) {
    Bytes cipher = Encrypt("x", 0x42, ZlibDeflate(data, level, Z_DEFAULT_STRATEGY));
    size_t body = cipher.size() - 12;
    for (size_t cut = 0; cut <= body; ++cut) {
      Result r = DecodeEncrypted(inflater, cipher, "x", 0x42, {cut});
      ASSERT_EQ(r.status, InflateStatus::kOk) << "level " << level << " cut " << cut;
      ASSERT_TRUE(r.output == data);
    }
  }
}

// The wrong keys turn the data into noise: the decoder ends with some status (or the
// CRC differs), never with a crash.
TEST(ZipCrypto, WrongKeysNeverCrash) {
  Inflater inflater;
  ASSERT_TRUE(inflater.Ok());
  Bytes data = MakeData(DataKind::kText, 50000, 1);
  Bytes cipher = Encrypt("right", 0x00, ZlibDeflate(data, 6, Z_DEFAULT_STRATEGY));
  for (const char* wrong : {"wrong", "Right", "righ", "rightt"}) {
    ZipCrypto keys;
    keys.CheckHeader(wrong, cipher.data(), 0);
    Options opt;
    opt.keys = &keys;
    Result r = Decode(inflater, Bytes(cipher.begin() + 12, cipher.end()), opt);
    EXPECT_FALSE(r.status == InflateStatus::kOk && r.crc == ZlibCrc(data)) << wrong;
  }
}

}  // namespace
}  // namespace sfx
