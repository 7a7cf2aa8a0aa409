// Fuzz target of the extractor's Deflate decoder. The first byte chooses how the rest is
// fed: bit 0 decrypts it with fixed keys, bits 1..3 split it into up to eight volumes
// (empty ones included, at points taken from bits 4..7). Every volume is its own heap
// block of exactly its size, so the sanitizer catches any read outside a span; output
// is bounded by failing the writer after 1 MiB. One decoder serves every input, as one
// decoder serves every entry of a worker run (the window is never cleared).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "extractor/core/Inflate.h"

namespace {

constexpr size_t kOutputLimit = 1 << 20;

struct Feed {
  std::vector<std::pair<const uint8_t*, const uint8_t*>> spans;
  size_t next = 0;
  size_t written = 0;
  uint32_t crc = 0;
};

bool NextSpan(void* ctx, const uint8_t** next, const uint8_t** end) {
  Feed* f = static_cast<Feed*>(ctx);
  if (f->next >= f->spans.size()) return false;
  *next = f->spans[f->next].first;
  *end = f->spans[f->next].second;
  ++f->next;
  return true;
}

bool Flush(void* ctx, const uint8_t* data, size_t count) {
  Feed* f = static_cast<Feed*>(ctx);
  if (count > sfx::kInflateWindowSize) __builtin_trap();
  if (f->written + count > kOutputLimit) return false;
  f->written += count;
  f->crc = sfx::Crc32Update(f->crc, data, count);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static sfx::Inflater inflater;
  if (size < 1 || !inflater.Ok()) return 0;
  const uint8_t mode = data[0];
  const uint8_t* body = data + 1;
  const size_t bodySize = size - 1;

  // Split points: pieces = 1 + bits 1..3; the cut after piece k lies at
  // bodySize * (k + 1) / pieces, pulled towards the start by bits 4..7.
  const size_t pieces = 1 + ((mode >> 1) & 7);
  std::vector<uint8_t*> blocks;
  Feed feed;
  size_t start = 0;
  for (size_t k = 0; k < pieces; ++k) {
    size_t cut = k + 1 == pieces ? bodySize : bodySize * (k + 1) / pieces;
    if (k + 1 < pieces && cut >= (mode >> 4)) cut -= (mode >> 4);
    if (cut < start) cut = start;
    size_t n = cut - start;
    uint8_t* block = static_cast<uint8_t*>(std::malloc(n == 0 ? 1 : n));
    if (n != 0) std::memcpy(block, body + start, n);
    blocks.push_back(block);
    feed.spans.emplace_back(block, block + n);
    start = cut;
  }

  sfx::ZipCrypto keys;
  keys.Init("fuzz");
  std::atomic<int> abortFlag{0};
  sfx::InflateIo io;
  io.context = &feed;
  io.next_input = NextSpan;
  io.flush = Flush;
  feed.next = 1;
  inflater.Crc().Reset();
  sfx::InflateStatus status = inflater.Inflate(feed.spans[0].first, feed.spans[0].second, io,
                                               (mode & 1) ? &keys : nullptr, &abortFlag);
  int code = static_cast<int>(status);
  if (code < 0 || code > 6) __builtin_trap();
  // The tables are sized for the worst case of every valid set of code lengths, so
  // "out of table memory" must never come up.
  if (status == sfx::InflateStatus::kNoMemory) __builtin_trap();
  // The accumulator covers exactly what was handed to the writer.
  if (status == sfx::InflateStatus::kOk &&
      (inflater.Crc().Value() != feed.crc || inflater.TotalOut() != feed.written))
    __builtin_trap();
  if ((status == sfx::InflateStatus::kInputAborted) != (abortFlag.load() != 0)) __builtin_trap();
  for (uint8_t* b : blocks) std::free(b);
  return 0;
}
