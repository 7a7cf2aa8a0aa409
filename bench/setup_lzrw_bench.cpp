// LZRW1/KH against zlib and memcpy, side by side on one generated 10 MB corpus of text,
// binary and repetitive data (interleaved in 256 KB pieces):
//   LzrwDecode     DecodeBlock over the tool compressor's blocks (32768 bytes each)
//   ZlibInflate    inflate over zlib level 6 output of the same bytes (one stream)
//   Memcpy         copying the corpus
//   LzrwCompress   the tool's compressor; counters give the output/input ratio per kind
// Throughput is bytes of decoded data a second in every case.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "setup/package/Lzrw1kh.h"
#include "tools/parvane/LzrwCompress.h"

namespace {

using namespace parvane;

using Bytes = std::vector<uint8_t>;
// The corpus is 10 MiB, and kPiece is how much of one kind is taken before switching to the next,
// so all three kinds are spread over the whole corpus.
constexpr size_t kCorpus = 10 << 20;
constexpr size_t kPiece = 256 << 10;

// A xorshift64 generator with a fixed start state, so every run builds the same corpus; Next
// returns bits 16 to 47 of the state.
struct Rng {
  uint64_t x = 0x9E3779B97F4A7C15ull;
  uint32_t Next() {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return uint32_t(x >> 16);
  }
};

// Prose-like text: words made of syllables, drawn with a Zipf-like skew, with punctuation
// and line breaks.
Bytes Text(size_t n, Rng& r) {
  // The index below is taken modulo 30, which must stay equal to the length of this table.
  static const char* syllables[] = {"pro", "gram", "in", "sta", "la", "ce", "sou", "bor", "the", "and",
                                    "ver", "ze", "slo", "žka", "na", "po", "de", "ti", "ko", "va",
                                    "ní", "ro", "ma", "ser", "vis", "da", "ta", "ok", "no", "ře"};
  std::vector<std::string> words;
  // A vocabulary of 3000 words, each of one to four syllables.
  for (int i = 0; i < 3000; ++i) {
    std::string w;
    const int parts = 1 + int(r.Next() % 4);
    for (int k = 0; k < parts; ++k) w += syllables[r.Next() % 30];
    words.push_back(w);
  }
  Bytes out;
  while (out.size() < n) {
    // u lies in (0, 1], and cubing it crowds the picks toward the front of the vocabulary: u = 0.5
    // gives 0.125 * 2999, index 374, so half of all words drawn come from the first eighth.
    const double u = (r.Next() % 100000 + 1) / 100000.0;
    const size_t index = size_t(std::pow(u, 3.0) * (words.size() - 1));
    out.insert(out.end(), words[index].begin(), words[index].end());
    // One word in 40 ends a sentence with a CRLF line break, two in 40 take a comma, and the rest
    // a space.
    const uint32_t p = r.Next() % 40;
    if (p == 0) {
      out.push_back('.');
      out.push_back('\r');
      out.push_back('\n');
    } else if (p < 3) {
      out.push_back(',');
      out.push_back(' ');
    } else {
      out.push_back(' ');
    }
  }
  // The last word usually overshoots n, so the output is cut to exactly n; Binary and Repetitive
  // do the same.
  out.resize(n);
  return out;
}

// Binary: executable-like records (small integers, repeated opcodes, addresses) mixed
// with stretches of noise.
Bytes Binary(size_t n, Rng& r) {
  Bytes out;
  while (out.size() < n) {
    // A quarter of the time this writes 512 bytes of noise. Otherwise it writes 64 five-byte
    // records (320 bytes), each with a first byte from the four values starting at 0x8B, a second
    // byte below 64, a random third byte and two zero bytes.
    if (r.Next() % 4 == 0) {
      for (int i = 0; i < 512; ++i) out.push_back(uint8_t(r.Next()));
    } else {
      for (int i = 0; i < 64; ++i) {
        const uint32_t v = r.Next();
        out.push_back(uint8_t(0x8B + (v & 3)));
        out.push_back(uint8_t(v >> 8 & 0x3F));
        out.push_back(uint8_t(v >> 16));
        out.push_back(0);
        out.push_back(0);
      }
    }
  }
  out.resize(n);
  return out;
}

// Repetitive: zero-filled tables, runs and repeated records.
Bytes Repetitive(size_t n, Rng& r) {
  Bytes out;
  while (out.size() < n) {
    // Each round writes a zero run of 1000 to 5999 bytes, then 20 copies of one record with an ID
    // below 100, then 200 to 599 bytes of 0xFF.
    out.insert(out.end(), 1000 + r.Next() % 5000, 0);
    const std::string rec = "ID=" + std::to_string(r.Next() % 100) + ";STATE=OK;";
    for (int i = 0; i < 20; ++i) out.insert(out.end(), rec.begin(), rec.end());
    out.insert(out.end(), 200 + r.Next() % 400, 0xFF);
  }
  out.resize(n);
  return out;
}

// Every benchmark runs over all, the interleaved corpus. text, binary and repetitive are the
// separate kinds, kept for the per-kind ratios, and zlib is one zlib-format stream of all.
struct Corpus {
  Bytes all, text, binary, repetitive;
  std::vector<Bytes> blocks;  // the compressor's blocks of `all`
  Bytes zlib;
};

// Cuts data into 32768-byte blocks (the last one may be shorter) and keeps a copy of each
// compressed block, because out is reused for the next one; 10 MiB gives exactly 320 blocks.
std::vector<Bytes> Compress(const Bytes& data) {
  LzrwCompressor c;
  std::vector<Bytes> blocks;
  Bytes out(LzrwCompressor::kMaxOutput);
  for (size_t at = 0; at < data.size(); at += 32768) {
    const size_t n = std::min<size_t>(32768, data.size() - at);
    const size_t m = c.CompressBlock(data.data() + at, n, out.data());
    blocks.emplace_back(out.begin(), out.begin() + m);
  }
  return blocks;
}

size_t Total(const std::vector<Bytes>& blocks) {
  size_t t = 0;
  for (const Bytes& b : blocks) t += b.size();
  return t;
}

const Corpus& GetCorpus() {
  // The corpus is built once, on the first call, which every benchmark makes before its timing
  // loop, so generation and compression are never timed.
  static const Corpus corpus = [] {
    Corpus c;
    Rng r;
    c.text = Text(kCorpus / 3, r);
    c.binary = Binary(kCorpus / 3, r);
    // The remainder goes to the repetitive part, so the three sizes add up to exactly kCorpus:
    // 3495253 + 3495253 + 3495254.
    c.repetitive = Repetitive(kCorpus - 2 * (kCorpus / 3), r);
    size_t t = 0, b = 0, p = 0;
    // Each round appends up to kPiece of text, binary and repetitive data, in that order. After 13
    // full rounds the 14th takes the last 87381, 87381 and 87382 bytes, and the corpus is full.
    while (c.all.size() < kCorpus) {
      auto take = [&](const Bytes& from, size_t& at) {
        const size_t n = std::min(kPiece, from.size() - at);
        c.all.insert(c.all.end(), from.begin() + at, from.begin() + at + n);
        at += n;
      };
      take(c.text, t);
      take(c.binary, b);
      take(c.repetitive, p);
    }
    c.blocks = Compress(c.all);
    // compressBound sizes the buffer for the worst case; compress2 writes the real length back
    // into zlen, and the vector is cut to it.
    uLongf zlen = compressBound(c.all.size());
    c.zlib.resize(zlen);
    compress2(c.zlib.data(), &zlen, c.all.data(), c.all.size(), 6);
    c.zlib.resize(zlen);
    return c;
  }();
  return corpus;
}

void LzrwDecode(benchmark::State& state) {
  const Corpus& c = GetCorpus();
  // Room for one block plus 16 bytes; every block is decoded on its own into this same buffer.
  Bytes out(32784);
  for (auto _ : state) {
    size_t total = 0;
    for (const Bytes& b : c.blocks) {
      const LZRW1KH::DecodeResult r = LZRW1KH::DecodeBlock(b.data(), b.size(), out.data(), out.size());
      total += r.length;
      benchmark::DoNotOptimize(out.data());
    }
    // Only the summed decoded length is compared with the corpus, not the decoded bytes.
    if (total != c.all.size()) state.SkipWithError("decoded length differs");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.all.size()));
  // Compressed size over original size: a value below 1 means the data shrank.
  state.counters["ratio"] = double(Total(c.blocks)) / double(c.all.size());
}

void ZlibInflate(benchmark::State& state) {
  const Corpus& c = GetCorpus();
  // Room for the whole corpus, so a single inflate call with Z_FINISH can reach the end of the
  // stream.
  Bytes out(c.all.size());
  for (auto _ : state) {
    z_stream z = {};
    inflateInit(&z);
    z.next_in = const_cast<Bytes::value_type*>(c.zlib.data());
    z.avail_in = uInt(c.zlib.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    if (rc != Z_STREAM_END) state.SkipWithError("inflate failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.all.size()));
  state.counters["ratio"] = double(c.zlib.size()) / double(c.all.size());
}

void Memcpy(benchmark::State& state) {
  const Corpus& c = GetCorpus();
  Bytes out(c.all.size());
  for (auto _ : state) {
    std::memcpy(out.data(), c.all.data(), c.all.size());
    benchmark::DoNotOptimize(out.data());
    // ClobberMemory makes the written buffer count as read, so the copy cannot be optimized away.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.all.size()));
}

void LzrwCompress(benchmark::State& state) {
  const Corpus& c = GetCorpus();
  LzrwCompressor compressor;
  Bytes out(LzrwCompressor::kMaxOutput);
  for (auto _ : state) {
    size_t total = 0;
    for (size_t at = 0; at < c.all.size(); at += 32768) {
      const size_t n = std::min<size_t>(32768, c.all.size() - at);
      total += compressor.CompressBlock(c.all.data() + at, n, out.data());
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.all.size()));
  state.counters["ratio_all"] = double(Total(c.blocks)) / double(c.all.size());
  // These ratios compress each kind on its own, after the timing loop, so their cost stays out of
  // the measured time.
  state.counters["ratio_text"] = double(Total(Compress(c.text))) / double(c.text.size());
  state.counters["ratio_binary"] = double(Total(Compress(c.binary))) / double(c.binary.size());
  state.counters["ratio_repetitive"] = double(Total(Compress(c.repetitive))) / double(c.repetitive.size());
}

}  // namespace

// Each iteration runs over the whole corpus, and times are reported in milliseconds.
BENCHMARK(LzrwDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(LzrwCompress)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
