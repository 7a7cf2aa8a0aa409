// Decoding speed of the extractor's Deflate decoder next to zlib's inflate and
// libdeflate, on the same raw-deflate streams (zlib level 6, what `zip -6` writes): 1 MB
// of text, 1 MB of binary records, 10 MB of mixed data and a 100 MB archive member of
// mixed data. Throughput is counted in uncompressed bytes.
// The extractor's decoder also computes the CRC-32 of its output (it always does) and
// hands it out in 32 KiB pieces (copied into one buffer here). The fair comparison is
// therefore BM_LibdeflateCrc: libdeflate's decompression followed by libdeflate_crc32
// over its output; BM_Libdeflate is its decompression alone. The CRC benchmarks show
// what the checksum costs on its own.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "extractor/core/Crc32.h"
#include "extractor/core/Inflate.h"
#include "tests/native/extractor_inflate_support.h"

namespace {

using sfx::testing_inflate::Bytes;
using sfx::testing_inflate::DataKind;
using sfx::testing_inflate::MakeData;

struct Input {
  Bytes plain;
  Bytes packed;
};

Bytes Mixed(size_t size) {
  Bytes out;
  const DataKind kinds[] = {DataKind::kText, DataKind::kBinary, DataKind::kRepetitive,
                            DataKind::kText, DataKind::kRandom, DataKind::kBinary};
  for (uint32_t i = 0; out.size() < size; ++i) {
    Bytes piece = MakeData(kinds[i % 6], 256 * 1024, i + 1);
    out.insert(out.end(), piece.begin(), piece.end());
  }
  out.resize(size);
  return out;
}

constexpr int kInputs = 4;

const Input& GetInput(int which) {
  static Input inputs[kInputs];
  Input& in = inputs[which];
  if (in.plain.empty()) {
    if (which == 0) in.plain = MakeData(DataKind::kText, 1 << 20, 1);
    if (which == 1) in.plain = MakeData(DataKind::kBinary, 1 << 20, 2);
    if (which == 2) in.plain = Mixed(10 << 20);
    if (which == 3) in.plain = Mixed(100 << 20);  // a large archive member
    in.packed = sfx::testing_inflate::ZlibDeflate(in.plain, 6, Z_DEFAULT_STRATEGY);
  }
  return in;
}

const char* const kNames[kInputs] = {"text_1MB", "binary_1MB", "mixed_10MB", "member_100MB"};

struct Sink {
  uint8_t* out;
  size_t used;
};

bool SinkFlush(void* ctx, const uint8_t* data, size_t count) {
  Sink* s = static_cast<Sink*>(ctx);
  std::memcpy(s->out + s->used, data, count);
  s->used += count;
  return true;
}

void BM_Parvane(benchmark::State& state) {
  const Input& in = GetInput(static_cast<int>(state.range(0)));
  Bytes out(in.plain.size());
  sfx::Inflater inflater;
  Sink sink{out.data(), 0};
  sfx::InflateIo io;
  io.context = &sink;
  io.flush = SinkFlush;
  std::atomic<int> abortFlag{0};
  for (auto _ : state) {
    sink.used = 0;
    inflater.Crc().Reset();
    auto s = inflater.Inflate(in.packed.data(), in.packed.data() + in.packed.size(), io, nullptr, &abortFlag);
    if (s != sfx::InflateStatus::kOk || sink.used != in.plain.size()) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
  }
  if (std::memcmp(out.data(), in.plain.data(), out.size()) != 0) state.SkipWithError("wrong output");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.plain.size()));
  state.SetLabel(kNames[state.range(0)]);
}

void BM_Zlib(benchmark::State& state) {
  const Input& in = GetInput(static_cast<int>(state.range(0)));
  Bytes out(in.plain.size());
  for (auto _ : state) {
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = const_cast<Bytef*>(in.packed.data());
    z.avail_in = static_cast<uInt>(in.packed.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("zlib failed");
    inflateEnd(&z);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.plain.size()));
  state.SetLabel(kNames[state.range(0)]);
}

void BM_Libdeflate(benchmark::State& state) {
  const Input& in = GetInput(static_cast<int>(state.range(0)));
  Bytes out(in.plain.size());
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  for (auto _ : state) {
    size_t n = 0;
    if (libdeflate_deflate_decompress(d, in.packed.data(), in.packed.size(), out.data(), out.size(), &n) !=
        LIBDEFLATE_SUCCESS)
      state.SkipWithError("libdeflate failed");
    benchmark::DoNotOptimize(out.data());
  }
  libdeflate_free_decompressor(d);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.plain.size()));
  state.SetLabel(kNames[state.range(0)]);
}

// libdeflate's decompression plus its CRC-32 of the output: the same work as ours.
void BM_LibdeflateCrc(benchmark::State& state) {
  const Input& in = GetInput(static_cast<int>(state.range(0)));
  Bytes out(in.plain.size());
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  uint32_t crc = 0;
  for (auto _ : state) {
    size_t n = 0;
    if (libdeflate_deflate_decompress(d, in.packed.data(), in.packed.size(), out.data(), out.size(), &n) !=
        LIBDEFLATE_SUCCESS)
      state.SkipWithError("libdeflate failed");
    crc = libdeflate_crc32(0, out.data(), n);
    benchmark::DoNotOptimize(crc);
    benchmark::DoNotOptimize(out.data());
  }
  libdeflate_free_decompressor(d);
  if (crc != sfx::Crc32Update(0, in.plain.data(), in.plain.size())) state.SkipWithError("wrong CRC");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.plain.size()));
  state.SetLabel(kNames[state.range(0)]);
}

void BM_Crc32(benchmark::State& state) {
  const Input& in = GetInput(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(sfx::Crc32Update(0, in.plain.data(), in.plain.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.plain.size()));
  state.SetLabel(kNames[state.range(0)]);
}

void BM_LibdeflateCrc32(benchmark::State& state) {
  const Input& in = GetInput(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(libdeflate_crc32(0, in.plain.data(), in.plain.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.plain.size()));
  state.SetLabel(kNames[state.range(0)]);
}

void BM_ZlibCrc32(benchmark::State& state) {
  const Input& in = GetInput(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(crc32(0, in.plain.data(), static_cast<uInt>(in.plain.size())));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.plain.size()));
  state.SetLabel(kNames[state.range(0)]);
}

// Side by side per input: ours, zlib, libdeflate. The machine is shared, so besides the
// mean every benchmark reports the fastest repetition ("_min"), the least disturbed one.
double Fastest(const std::vector<double>& v) {
  double m = v.empty() ? 0 : v[0];
  for (double x : v) m = x < m ? x : m;
  return m;
}
#define PARVANE_BENCH(fn) \
  BENCHMARK(fn)->DenseRange(0, kInputs - 1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest)
PARVANE_BENCH(BM_Parvane);
PARVANE_BENCH(BM_Zlib);
PARVANE_BENCH(BM_Libdeflate);
PARVANE_BENCH(BM_LibdeflateCrc);
PARVANE_BENCH(BM_Crc32);
PARVANE_BENCH(BM_LibdeflateCrc32);
PARVANE_BENCH(BM_ZlibCrc32);

}  // namespace

BENCHMARK_MAIN();
