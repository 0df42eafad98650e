// CRC-32 throughput against zlib's crc32 on the same buffer in the same run.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "crypt/crc32.h"

namespace {
// The generator is seeded with a fixed value, so every call builds the same 1 MiB buffer, and both
// benchmarks and the ratio loop in main hash identical bytes.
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
    // Each iteration hashes the whole buffer from the start value, so no state carries over
    // between iterations.
    c = Crc32Update(kCrc32Start, buf.data(), buf.size());
    benchmark::DoNotOptimize(c);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buf.size()));
}

void BM_ZlibCrc32(benchmark::State& state) {
  auto buf = Buffer();
  uLong c = 0;
  for (auto _ : state) {
    // zlib's crc32 takes 0 as its start value and a uInt length; 1 MiB fits easily.
    c = crc32(0, buf.data(), uInt(buf.size()));
    benchmark::DoNotOptimize(c);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buf.size()));
}
}  // namespace

BENCHMARK(BM_Crc32Update);
BENCHMARK(BM_ZlibCrc32);
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // The ratio on the same buffer, interleaved runs so machine load hits both alike.
  auto buf = Buffer();
  double ours = 0, zlib = 0;
  // Each of the 20 rounds times 20 of our hashes and then 20 zlib hashes back to back, and sums
  // them separately, so a slow spell on the machine lands on both sides.
  for (int round = 0; round < 20; round++) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; i++) benchmark::DoNotOptimize(Crc32Update(kCrc32Start, buf.data(), buf.size()));
    auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; i++) benchmark::DoNotOptimize(crc32(0, buf.data(), uInt(buf.size())));
    auto t2 = std::chrono::steady_clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    zlib += std::chrono::duration<double>(t2 - t1).count();
  }
  // Dividing zlib's total time by ours gives a speed ratio: ours 0.5 s and zlib 1.0 s print 2.00x,
  // and anything above 1 means ours was faster.
  std::printf("crc32 speed ratio (ours / zlib): %.2fx\n", zlib / ours);
  benchmark::Shutdown();
}
