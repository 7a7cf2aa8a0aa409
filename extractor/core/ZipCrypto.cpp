// Key schedule of the traditional PKWARE encryption (ZIP application note, "Traditional
// PKWARE Decryption"): key0 is a CRC register over the plain bytes, key1 a linear
// congruential generator fed by key0's low byte, key2 a CRC register fed by key1's high
// byte; the key stream byte comes from key2.
#include "extractor/core/ZipCrypto.h"

#include <cstring>

#include "extractor/core/Crc32.h"

namespace sfx {

void ZipCrypto::UpdateKeys(uint8_t plain) {
  key0_ = Crc32Byte(key0_, plain);
  key1_ = (key1_ + (key0_ & 0xFF)) * 134775813u + 1;
  key2_ = Crc32Byte(key2_, static_cast<uint8_t>(key1_ >> 24));
}

void ZipCrypto::Init(const uint8_t* password, size_t length) {
  key0_ = 0x12345678;
  key1_ = 0x23456789;
  key2_ = 0x34567890;
  for (size_t i = 0; i < length; ++i) UpdateKeys(password[i]);
}

void ZipCrypto::Init(const char* password) {
  Init(reinterpret_cast<const uint8_t*>(password), std::strlen(password));
}

void ZipCrypto::Decrypt(const uint8_t* in, uint8_t* out, size_t size) {
  for (size_t i = 0; i < size; ++i) out[i] = DecryptByte(in[i]);
}

bool ZipCrypto::CheckHeader(const char* password, const uint8_t* header, uint8_t check_byte) {
  Init(password);
  uint8_t last = 0;
  for (size_t i = 0; i < kZipCryptoHeaderSize; ++i) last = DecryptByte(header[i]);
  return last == check_byte;
}

}  // namespace sfx
