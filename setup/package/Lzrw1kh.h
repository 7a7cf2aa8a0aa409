// LZRW1/KH block decoder (module LZRW1KH).
//
// A package stores every file as a sequence of independently compressed blocks of at most
// 32768 decoded bytes. A block's first byte tells its kind: 0x80 means the rest of the block
// is the data unchanged; any other value means LZRW1/KH items follow, steered by 16-bit
// big-endian control words whose bits (highest first) mark literals (0) and copy or run
// items (1). A copy item is 2 bytes (12-bit distance, 4-bit length - 3); a run item is
// 4 bytes (distance 0, 12-bit length - 16, the byte to repeat).
//
// This module only decodes; setup contains no compressor (the authoring tool has one).
// DecodeBlock trusts nothing in its input: a copy reaching before the block's start, an
// item or control word running past the block's end, output beyond 32768 bytes or beyond
// the caller's buffer, and an empty block are all reported as bad data, and nothing is
// ever read or written outside the two spans. No allocation, one forward pass.
#pragma once

#include <cstddef>
#include <cstdint>

namespace LZRW1KH {

constexpr size_t kMaxDecodedBlock = 32768;  // the most any block may decode to
constexpr uint8_t kStoredBlock = 0x80;      // first byte of a block kept unchanged

enum class DecodeStatus {
  kOk,
  kBadData,  // malformed block; the output buffer's contents are unspecified
};

struct DecodeResult {
  DecodeStatus status;
  size_t length;  // decoded bytes (valid when status is kOk)
};

// Decodes the block in[0 .. inSize) into out[0 .. outCapacity). The decoded length never
// exceeds min(outCapacity, kMaxDecodedBlock). Bytes of out past the decoded length may be
// overwritten (the fast copy paths write a few bytes ahead), never past outCapacity.
DecodeResult DecodeBlock(const uint8_t* in, size_t inSize, uint8_t* out, size_t outCapacity);

}  // namespace LZRW1KH
