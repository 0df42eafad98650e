// Standard filters: the native loop against the same filter's byte code interpreted command
// by command, on the same block. Block: the first 236 KiB of this executable (x86 code and
// data); for Delta, RgbImage and Audio the same bytes serve as encoded samples.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include <zlib.h>

#include "pack/filter_encoder.h"
#include "pack/standard_filter_programs.h"
#include "unpack/unpacker.h"
#include "unpack/filter_vm.h"
#include "unpack/standard_filters.h"

namespace {

constexpr u32 kBlock = 0x3B000;

const std::vector<u8>& Block() {
  // The lambda runs once. It reads the start of this executable and fills any bytes the read did
  // not supply with a fixed formula of the index, so the block is the same in every run.
  static std::vector<u8> block = [] {
    std::vector<u8> v(kBlock);
    FILE* f = std::fopen("/proc/self/exe", "rb");
    size_t got = f ? std::fread(v.data(), 1, v.size(), f) : 0;
    if (f) std::fclose(f);
    for (size_t i = got; i < v.size(); i++) v[i] = u8(i * 2654435761u >> 11);
    return v;
  }();
  return block;
}

// state.range(0): kind; state.range(1): 1 native, 0 interpreted.
void BM_Filter(benchmark::State& state) {
  const u32 kind = u32(state.range(0));
  const bool native = state.range(1) != 0;
  // StandardFilterCode is preferred, and StandardFilterProgram is used when it returns no code.
  std::vector<u8> code = StandardFilterCode(kind);
  if (code.empty()) code = StandardFilterProgram(kind);
  // Filters that write their result behind the block take at most half the memory.
  u32 n = (kind == kFilterX86Call || kind == kFilterX86CallJump || kind == kFilterIa64Branch)
              ? kBlock : kBlock / 2 - 16;
  // One static VM serves every instance. EnsureMemory is called on each entry before memory is
  // loaded.
  static FilterVM vm;
  vm.EnsureMemory();
  // The flag is set before compiling because the compiler decides here whether the code becomes a
  // native standard-filter command.
  vm.RecogniseStandardFilters = native;
  FilterProgram program;
  vm.CompileFilterProgram(code.data(), u32(code.size()), program);
  // When native is requested but the first compiled command is not VM_STDFILTER, the run is
  // skipped rather than reporting interpreted speed as native.
  if (native && (program.Commands.empty() || program.Commands[0].opcode != VM_STDFILTER)) {
    state.SkipWithError("byte code not recognised");
    return;
  }
  FilterRegisters regs = StandardFilterRegisters(kind, n, kind == kFilterRgbImage ? 3 * 640 : 2, 0);
  for (auto _ : state) {
    // The block is reloaded at the start of every iteration so each run starts from the same
    // input. The copy is timed in both modes alike.
    vm.LoadMemory(0, Block().data(), n);
    std::memset(program.InitialRegisters, 0, sizeof(program.InitialRegisters));
    // Registers 0 to 6 take values only where their mask bit is set: mask 0b101 sets registers 0
    // and 2.
    for (u32 i = 0; i < 7; i++)
      if (regs.mask & (1u << i)) program.InitialRegisters[i] = regs.value[i];
    // Register 3 defaults to kGlobalArea unless the mask supplies it, and register 4 always holds
    // the block length n.
    if (!(regs.mask & 8)) program.InitialRegisters[3] = kGlobalArea;
    program.InitialRegisters[4] = n;
    program.GlobalData.resize(kFixedGlobalSize);
    std::memset(program.GlobalData.data(), 0, kFixedGlobalSize);
    // The global area mirrors the seven registers as little-endian 32-bit words at offsets 0, 4,
    // ... 24, plus the block length at kGlobalBlockLength. The rest is zeroed on each iteration.
    for (u32 i = 0; i < 7; i++) StoreLe32(program.GlobalData.data() + 4 * i, program.InitialRegisters[i]);
    StoreLe32(program.GlobalData.data() + kGlobalBlockLength, n);
    vm.RunFilterProgram(program);
    benchmark::DoNotOptimize(program.FilteredSize);
  }
  // Throughput counts n bytes per run, so filters limited to half the memory are rated on their
  // smaller block.
  state.SetBytesProcessed(i64(state.iterations()) * n);
  state.SetLabel(native ? "native" : "interpreted");
}

}  // namespace

// Seven filter kinds times native and interpreted gives 14 runs.
BENCHMARK(BM_Filter)
    ->ArgsProduct({{kFilterX86Call, kFilterX86CallJump, kFilterIa64Branch, kFilterDelta,
                    kFilterRgbImage, kFilterAudio, kFilterUpperCase},
                   {1, 0}})
    ->ArgNames({"kind", "native"});

// Packed size of real executables without filters and with the automatic choice, next to
// zlib -9 on the same file. Files that are not on the machine are skipped.
void BM_PackExecutable(benchmark::State& state, const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    state.SkipWithError("file not present");
    return;
  }
  // At most 16 MiB is read, and data shrinks to what was actually read, so larger files are
  // measured on their first 16 MiB.
  std::vector<u8> data(16 << 20);
  data.resize(std::fread(data.data(), 1, data.size(), f));
  std::fclose(f);
  size_t plain = 0, filtered = 0;
  for (auto _ : state) {
    // Each option gets a fresh encoder, so no state carries from the unfiltered pass into the
    // filtered one. The first letter of the option picks which size to store.
    for (const char* option : {"none", "auto"}) {
      FilterOptions o;
      // If an option fails to parse, the function returns before any counters are set.
      if (!ParseFilterOption(option, o)) return;
      LzEncoder lz(3);
      FilterLzEncoder enc(lz, o);
      std::vector<u8> packed;
      enc.beginFile(false);
      enc.compress(data.data(), data.size(), packed);
      (option[0] == 'n' ? plain : filtered) = packed.size();
    }
  }
  uLongf zsize = compressBound(uLong(data.size()));
  std::vector<u8> z(zsize);
  // zlib level 9 runs once, outside the loop, and only its size is reported.
  compress2(z.data(), &zsize, data.data(), uLong(data.size()), 9);
  state.counters["input"] = double(data.size());
  state.counters["zlib9"] = double(zsize);
  state.counters["lz"] = double(plain);
  state.counters["lz_filters"] = double(filtered);
  // For example, plain 1000 and filtered 900 give gain_pct 10; a negative value means the filters
  // made the output larger.
  state.counters["gain_pct"] = 100.0 * (double(plain) - double(filtered)) / double(plain);
  // Each iteration compresses the data twice, once per option, so the byte count is doubled.
  state.SetBytesProcessed(i64(state.iterations()) * i64(data.size()) * 2);
}

// One iteration is enough because these runs exist for their sizes.
BENCHMARK_CAPTURE(BM_PackExecutable, self, "/proc/self/exe")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PackExecutable, ninja_elf64, "/usr/bin/ninja")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PackExecutable, wordpad_pe32,
                  "/usr/lib/i386-linux-gnu/wine/i386-windows/wordpad.exe")
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PackExecutable, libgomp_pe32,
                  "/usr/lib/gcc/i686-w64-mingw32/12-win32/libgomp-1.dll")
    ->Iterations(1)->Unit(benchmark::kMillisecond);

// Decoding the same executable packed without and with filters (state.range(0): 1 = auto).
class SinkChannel : public UnpackChannel {
 public:
  const std::vector<u8>* packed = nullptr;
  size_t pos = 0, written = 0;
  int readPacked(u8* buffer, int count) override {
    // Returns fewer bytes than asked near the end, and 0 once everything has been handed out.
    size_t n = std::min(packed->size() - pos, size_t(count));
    std::memcpy(buffer, packed->data() + pos, n);
    pos += n;
    return int(n);
  }
  // The decoded bytes are discarded and only counted, so the measurement is decoding with no
  // output copy.
  void writeUnpacked(const u8*, size_t count) override { written += count; }
};

void BM_DecodeExecutable(benchmark::State& state) {
  FILE* f = std::fopen("/usr/bin/ninja", "rb");
  // When ninja is absent, the benchmark packs this executable instead.
  if (!f) f = std::fopen("/proc/self/exe", "rb");
  std::vector<u8> data(8 << 20);
  data.resize(std::fread(data.data(), 1, data.size(), f));
  std::fclose(f);
  FilterOptions o;
  if (!ParseFilterOption(state.range(0) ? "auto" : "none", o)) return;
  LzEncoder lz(3);
  FilterLzEncoder enc(lz, o);
  std::vector<u8> packed;
  enc.beginFile(false);
  enc.compress(data.data(), data.size(), packed);
  SinkChannel channel;
  channel.packed = &packed;
  Unpacker unpacker(channel);
  unpacker.AttachWindow();
  for (auto _ : state) {
    // The read position and output count are reset, and the output limit restored, before every
    // decode, so each iteration decodes the whole stream from its start.
    channel.pos = channel.written = 0;
    unpacker.OutputLimit = i64(data.size());
    unpacker.Decompress(29, false);
  }
  // Only the last iteration's output count is checked against the input size.
  if (channel.written != data.size()) state.SkipWithError("decoded size differs");
  state.counters["packed"] = double(packed.size());
  state.SetBytesProcessed(i64(state.iterations()) * i64(data.size()));
  state.SetLabel(state.range(0) ? "filters" : "no filters");
}
// Argument 0 packs with the "none" option, 1 with "auto".
BENCHMARK(BM_DecodeExecutable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
