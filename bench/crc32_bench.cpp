// CRC-32 throughput against zlib's crc32 on the same buffer in the same run.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "crypt/crc32.h"

namespace {
std::vector<u8> Buffer() {
  std::vector<u8> b(1 << 20);
  std::mt19937 rng(1);
  for (auto& x : b) x = u8(rng());
  return b;
}

void BM_Crc32Update(benchmark::State& state) {
  auto buf = Buffer();
  u32 c = 0;
  for (auto _ : state) {
    c = Crc32Update(kCrc32Start, buf.data(), buf.size());
    benchmark::DoNotOptimize(c);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buf.size()));
}

void BM_ZlibCrc32(benchmark::State& state) {
  auto buf = Buffer();
  uLong c = 0;
  for (auto _ : state) {
    c = crc32(0, buf.data(), uInt(buf.size()));
    benchmark::DoNotOptimize(c);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buf.size()));
}
}  // namespace

BENCHMARK(BM_Crc32Update);
BENCHMARK(BM_ZlibCrc32);
BENCHMARK_MAIN();
