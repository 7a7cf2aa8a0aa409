// LZRW1/KH block compressor of the authoring tool (setup only decodes; see
// setup/package/Lzrw1kh.h for the block format).
//
// Greedy matching through a hash table of the positions where 3-byte strings were last
// seen: at each position the compressor prefers a run item (16 to 4111 equal bytes), then
// a copy item (3 to 18 bytes from up to 4095 bytes back), else a literal. Positions inside
// a copy are entered into the table too, which finds noticeably more matches in text.
// A block whose items would not be shorter than the data is written as a stored block.
// Blocks are independent: the table is emptied for every block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace parvane {

class LzrwCompressor {
 public:
  static constexpr size_t kMaxInput = 32768;         // bytes of one block
  static constexpr size_t kMaxOutput = 32768 + 16;  // the largest block a reader accepts
  static constexpr uint8_t kCompressedBlock = 0x00;  // first byte of a compressed block

  LzrwCompressor();

  // Compresses in[0 .. n) (n <= kMaxInput) into out, which holds at least kMaxOutput
  // bytes; returns the block length M (at most n + 1).
  size_t CompressBlock(const uint8_t* in, size_t n, uint8_t* out);

 private:
  static constexpr unsigned kHashBits = 13;
  std::vector<uint16_t> table_;  // position + 1 of the last 3-byte string with this hash; 0 none
  std::vector<uint8_t> scratch_; // items are built here, then kept or replaced by a stored block
};

}  // namespace parvane
