// The Deflate decoder (RFC 1951) of the extractor: turns the compressed bytes of one ZIP
// entry (method 8) into its contents, keeping the last 32 KiB of output as history.
//
// Input is read in place from the mapped archive as a span [next, end); when a span is
// used up the decoder asks InflateIo::next_input for the next one (the entry continuing
// in the next volume). Bytes are decrypted on the way in when the entry is encrypted.
// Output goes out through InflateIo::flush: every time the window fills (32768 bytes)
// and once at the end of the entry with whatever is left (possibly 0 bytes). The CRC
// accumulator (Crc()) is updated over each piece just before it is handed to flush;
// resetting it per entry is the caller's business, as is the progress display.
//
// What it deliberately does not do: it never copies the input, never reads outside the
// spans it is given (it loads words only inside a span, and asks for the next span only
// when the code being decoded needs another byte), never
// writes outside its own buffer, never allocates while decoding, and never reads past the
// entry's last code into whatever follows it. It shows no messages: the status says
// what happened and the caller reports it.
//
// Decisions where Deflate leaves room, and where this decoder is deliberately more
// lenient than strict readers (each has a test both ways):
//  - a distance reaching before the first byte of the current entry is invalid data
//    (the window is not cleared between entries, but an entry never sees another's bytes);
//  - HLIT up to 288 and HDIST up to 32 are accepted (lenient): distance codes 30 and 31,
//    and literal/length codes 286 and 287, may have code lengths but are invalid data
//    when they occur;
//  - an incomplete distance code is accepted (lenient; a single distance code too); only
//    a code that lands on an unused slot is invalid. Incomplete or empty literal/length
//    and code-length codes are invalid;
//  - an empty distance code (all lengths 0) is accepted only with HLIT 257; with more
//    literal/length codes it is invalid even when no length symbol has a length;
//  - a repeat code 16 as the very first code length repeats length 0 (lenient).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "extractor/core/Crc32.h"
#include "extractor/core/ZipCrypto.h"

namespace sfx {

constexpr size_t kInflateWindowSize = 32768;

// Result of decoding one entry. The numbers are fixed: the caller reports by them.
enum class InflateStatus : int {
  kOk = 0,            // entry decoded, final flush done
  kBadData = 1,       // invalid stored length, invalid or incomplete codes, bad code
  kBadBlock = 2,      // block type 3, or over-subscribed code lengths
  kNoMemory = 3,      // code tables did not fit (cannot happen with valid code lengths)
  kInputAborted = 4,  // the abort flag was set after an input byte, or input ran out
  kWriteFailed = 5,   // flush returned false (the writer has reported it)
  kFlushAborted = 6,  // the abort flag was found set at a window flush
};

// The decoder's connection to the archive and the output file.
struct InflateIo {
  void* context = nullptr;  // handed to both callbacks
  // Called when the current input span is used up and the decoder needs another byte.
  // Sets [*next, *end) to the next piece (the next volume's whole view) and returns
  // true, or returns false when there is none (always in single-file mode); the decoder
  // then sets the abort flag and stops with kInputAborted. Null behaves as "false".
  bool (*next_input)(void* context, const uint8_t** next, const uint8_t** end) = nullptr;
  // Writes count bytes of output (count may be 0). Returns false when the write failed
  // (already reported to the user); the decoder stops with kWriteFailed.
  bool (*flush)(void* context, const uint8_t* data, size_t count) = nullptr;
};

// Makes every decoder use its portable fast loop even where the processor has the
// instructions of a faster one (off by default; tests run both loops on one machine).
void InflateUsePortableLoop(bool on);

struct InflateState;  // window and code tables, one heap block

// One decoder per worker run. The constructor takes the window and the tables from the
// heap (Ok() tells whether it got them); the destructor frees them. Not copyable.
// The fixed-code tables are built on the first fixed block and kept.
class Inflater {
 public:
  Inflater();
  ~Inflater();
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // False when the memory could not be taken; then Inflate must not be called.
  bool Ok() const { return state_ != nullptr; }

  // Decodes one entry whose compressed bytes start at next. end is the end of what may
  // be read in the current span: the smaller of next + compressed size and the end of
  // the current archive view. keys: decryption keys ready for the data (after the
  // encryption header), or null. abort: the flag set by another thread (and by the
  // decoder when input runs out), read after every input refill and at every flush;
  // may be null. The window's write position and the bit buffer start afresh.
  InflateStatus Inflate(const uint8_t* next, const uint8_t* end, const InflateIo& io,
                        ZipCrypto* keys, std::atomic<int>* abort);

  // The CRC accumulator of the entry's output (reset it before each entry).
  Crc32& Crc() { return crc_; }
  // Bytes the last Inflate produced, and compressed bytes it consumed (whole bytes up
  // to and including the one holding the final code's last bit).
  uint64_t TotalOut() const { return total_out_; }
  uint64_t TotalIn() const { return total_in_; }

 private:
  InflateState* state_ = nullptr;
  Crc32 crc_;
  uint64_t total_out_ = 0;
  uint64_t total_in_ = 0;
};

}  // namespace sfx
