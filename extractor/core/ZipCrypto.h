// The traditional PKWARE encryption of ZIP entries (general-purpose flag bit 0): three
// 32-bit keys initialised from the password and updated with every plain byte.
//
// An encrypted entry's data starts with a 12-byte encryption header; after decrypting
// it, its last byte must equal the entry's check byte (CheckByte). On a match the keys
// stand ready for the entry's data. This module knows nothing about where the bytes
// come from; the caller gathers the 12 header bytes (also across a volume boundary).
//
// The cipher is weak by design of the format; it is implemented to read existing
// archives, not to protect anything new.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sfx {

constexpr size_t kZipCryptoHeaderSize = 12;

class ZipCrypto {
 public:
  // Keys of the format's initial state, then updated with every password byte.
  void Init(const uint8_t* password, size_t length);
  // Same, for a zero-terminated 8-bit password (the password buffer).
  void Init(const char* password);

  // Decrypts one byte and updates the keys with the plain byte.
  uint8_t DecryptByte(uint8_t cipher) {
    uint8_t plain = static_cast<uint8_t>(cipher ^ KeyStreamByte());
    UpdateKeys(plain);
    return plain;
  }
  // Encrypts one byte (updates the keys with the plain byte): the inverse of
  // DecryptByte, used to build test archives.
  uint8_t EncryptByte(uint8_t plain) {
    uint8_t cipher = static_cast<uint8_t>(plain ^ KeyStreamByte());
    UpdateKeys(plain);
    return cipher;
  }
  // Decrypts size bytes from in to out (in == out is allowed).
  void Decrypt(const uint8_t* in, uint8_t* out, size_t size);

  // Initialises the keys from the password, decrypts the 12 header bytes and tells
  // whether the last one equals check_byte. On true the keys are ready for the data.
  bool CheckHeader(const char* password, const uint8_t* header, uint8_t check_byte);

  // The byte the last header byte must match: the high byte of the modification time
  // from the local header (byte 11) when the entry has a data descriptor (flag bit 3),
  // otherwise the high byte of the central directory's CRC.
  static uint8_t CheckByte(uint16_t flags, uint32_t crc, uint8_t local_time_high) {
    return (flags & 0x0008) ? local_time_high : static_cast<uint8_t>(crc >> 24);
  }

 private:
  uint8_t KeyStreamByte() const {
    uint32_t t = (key2_ | 2) & 0xFFFF;
    return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
  }
  void UpdateKeys(uint8_t plain);

  uint32_t key0_ = 0x12345678;
  uint32_t key1_ = 0x23456789;
  uint32_t key2_ = 0x34567890;
};

}  // namespace sfx
