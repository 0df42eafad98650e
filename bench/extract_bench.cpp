// Extracting a stored payload of many files versus tar -x of the same files, same disk, same
// run. TOVU_BENCH_MB sets the payload size (default 1024).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/error_state.h"
#include "crypt/crc32.h"
#include "extract/extractor.h"
#include "pack/block_writer.h"

namespace fs = std::filesystem;

namespace {
// root holds the source tree, the archive and the tarball, so removing root cleans up everything.
struct Payload {
  fs::path root, archive, tarball;
};

// Files from 1 KB to 8 MB, log-uniform, with compressible-looking random content.
Payload MakePayload() {
  size_t megabytes = 1024;
  // A value atol cannot read gives 0, and then the file loop below writes no files.
  if (const char* env = std::getenv("TOVU_BENCH_MB")) megabytes = size_t(std::atol(env));
  Payload p;
  p.root = fs::temp_directory_path() / "tovu_extract_bench";
  // Leftovers from an earlier run are removed first, so the tree and both archives hold only this
  // run's files.
  fs::remove_all(p.root);
  fs::create_directories(p.root / "src");
  p.archive = p.root / "payload.vyk";
  p.tarball = p.root / "payload.tar";

  std::mt19937_64 rng(42);
  std::vector<u8> block(8 << 20);
  // Every byte falls in 32..95 (rng() % 64 + 32), which gives the content its compressible look.
  for (auto& b : block) b = u8(rng() % 64 + 32);
  std::ofstream out(p.archive, std::ios::binary);
  // Forwards blocks to the stream and counts the bytes, so position() reports the archive offset
  // BlockWriter asks for.
  struct FileSink : ArchiveSink {
    std::ofstream& f;
    u64 n = 0;
    explicit FileSink(std::ofstream& s) : f(s) {}
    void write(const u8* d, size_t s) override {
      f.write(reinterpret_cast<const char*>(d), std::streamsize(s));
      n += s;
    }
    u64 position() const override { return n; }
  } sink(out);
  BlockWriter w(sink);
  // The archive is written in a fixed order: signature, main block, one stored block per file,
  // then the end block.
  w.writeSignature();
  (void)w.writeMainBlock({});
  u64 total = 0, limit = u64(megabytes) << 20;
  for (int i = 0; total < limit; i++) {
    // size = 1024 * 8192^(k/1000) with k in 0..999. k=0 gives 1024 bytes, k=500 about 92 KB, and
    // k=999 just under 8 MiB. That keeps the offset range below at least 1 wide inside the 8 MiB
    // block.
    size_t size = size_t(1024.0 * std::pow(8192.0, double(rng() % 1000) / 1000.0));
    size_t offset = size_t(rng() % (block.size() - size + 1));
    std::span<const u8> data(block.data() + offset, size);
    // Files go round-robin into 37 directories, d0 to d36. The archive name uses a backslash
    // separator, while the disk copy for tar builds the same layout with path components.
    std::string name = "d" + std::to_string(i % 37) + "\\f" + std::to_string(i) + ".bin";
    (void)w.writeFileBlock(StoredFileBlock(name, data), data);
    fs::path file = p.root / "src" / ("d" + std::to_string(i % 37)) / ("f" + std::to_string(i) + ".bin");
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(size));
    total += size;
  }
  (void)w.writeEndBlock({});
  out.close();
  std::string cmd = "tar -C '" + (p.root / "src").string() + "' -cf '" + p.tarball.string() + "' .";
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "tar failed\n");
  return p;
}

// The static local builds the payload on first use only. Both benchmarks and main's ratio loop
// share it.
const Payload& ThePayload() {
  static Payload p = MakePayload();
  return p;
}

double ExtractOurs(const Payload& p) {
  fs::path dest = p.root / "ours";
  fs::remove_all(dest);
  fs::create_directories(dest);
  // The extractor runs with the fresh destination as its working directory. Clearing the
  // destination happens before t0, so it is not timed.
  fs::current_path(dest);
  auto t0 = std::chrono::steady_clock::now();
  ExtractOptions options;
  std::u16string name = p.archive.u16string();
  options.archiveNames.add(nullptr, name.c_str());
  // Resetting the error state makes exitCode reflect this extraction only.
  Errors().reset();
  {
    // The Extractor is destroyed inside the timed scope, so any work done when it is torn down
    // counts toward the time.
    Extractor x;
    x.runExtraction(options);
  }
  auto t1 = std::chrono::steady_clock::now();
  if (Errors().exitCode != 0) std::fprintf(stderr, "extraction ended with %d\n", Errors().exitCode);
  return std::chrono::duration<double>(t1 - t0).count();
}

double ExtractTar(const Payload& p) {
  fs::path dest = p.root / "tar";
  fs::remove_all(dest);
  fs::create_directories(dest);
  std::string cmd = "tar -C '" + dest.string() + "' -xf '" + p.tarball.string() + "'";
  // The timed span includes starting the tar process through the shell.
  auto t0 = std::chrono::steady_clock::now();
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "tar -x failed\n");
  auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(t1 - t0).count();
}

void BM_ExtractStored(benchmark::State& state) {
  // With manual time, the benchmark uses the seconds each call returns, which leave out the
  // directory cleanup.
  for (auto _ : state) state.SetIterationTime(ExtractOurs(ThePayload()));
  // Throughput is measured against each side's own container size: the archive here, the tarball
  // for tar.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(ThePayload().archive)));
}
void BM_TarExtract(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(ExtractTar(ThePayload()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(ThePayload().tarball)));
}
}  // namespace

BENCHMARK(BM_ExtractStored)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TarExtract)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // The CRC table is set up before any extraction runs.
  InitCrc32Table();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  double ours = 0, tar = 0;
  for (int i = 0; i < 3; i++) {
    ours += ExtractOurs(ThePayload());
    tar += ExtractTar(ThePayload());
  }
  // tar time over our time: above 1 means our extraction was faster across the three alternating
  // runs.
  std::printf("extraction speed ratio (ours / tar -x): %.2fx\n", tar / ours);
  // The working directory is still inside root/ours, so it is moved out before root is removed.
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(ThePayload().root);
  benchmark::Shutdown();
}
