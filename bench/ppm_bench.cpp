// PPM decoding speed against bzip2, xz and zlib decompression of the same data in the same
// run, with the compressed sizes of each as counters (ratio = packed / original).
// Data: the reference vectors' mixed input (prose, code-like text, tables, PCM, records,
// runs, random) and English text, each compressed by our PPM encoder (order 6, 16 MB) first.
#include <benchmark/benchmark.h>
#include <zlib.h>
#ifdef TOVU_HAVE_BZIP2
#include <bzlib.h>
#endif
#ifdef TOVU_HAVE_LZMA
#include <lzma.h>
#endif

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "pack/ppm_block_encoder.h"
#include "pack/ppm_encoder.h"
#include "unpack/ppm_model.h"
#include "unpack/unpacker.h"

namespace {


// A missing or unreadable file gives an empty vector rather than an error.
std::vector<u8> ReadPath(const std::string& path) {
  std::vector<u8> data;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    u8 buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
  }
  return data;
}

std::vector<u8> ReadFile(const std::string& name) {
  // TOVU_SOURCE_DIR is a compile-time path, so the vectors are found wherever the benchmark is run
  // from.
  return ReadPath(std::string(TOVU_SOURCE_DIR) + "/tests/data/ppm/" + name);
}

const std::vector<u8>& Corpus(int which) {
  // Both statics are built on the first call. An index of 0 selects the mixed input, and any other
  // value selects the text.
  static std::vector<u8> mixed = ReadFile("mixed_o4.in");
  // English text: the system's licence texts where they exist, else the vectors' prose.
  static std::vector<u8> text = [] {
    std::vector<u8> all;
    for (const char* name : {"GPL-3", "GPL-2", "LGPL-2.1", "LGPL-3", "Apache-2.0", "MPL-2.0",
                             "GFDL-1.3", "Artistic", "BSD"}) {
      // Licence files that are missing read as empty and add nothing; the rest are joined in the
      // listed order.
      std::vector<u8> one = ReadPath(std::string("/usr/share/common-licenses/") + name);
      all.insert(all.end(), one.begin(), one.end());
    }
    if (all.empty()) all = ReadFile("text_o2.in");
    return all;
  }();
  return which == 0 ? mixed : text;
}
// Indexed by state.range(0) to label each result.
const char* kCorpusName[2] = {"mixed", "text"};

constexpr int kOrder = 6;
constexpr u32 kMemory = 16u << 20;

struct MemorySource {
  const u8* p;
  size_t n, pos = 0;
  // A read past the end returns 0 instead of touching memory beyond p.
  u8 ReadInputByte() { return pos < n ? p[pos++] : 0; }
};

std::vector<u8> PpmPack(const std::vector<u8>& in) {
  PpmModel model;
  // The encoder starts its model with the same memory size and order that BM_PpmDecode uses, so
  // both sides build identical models.
  model.StartModel(kMemory, kOrder);
  DynArray<u8> out;
  RangeEncoder coder(out);
  coder.Init();
  for (u8 b : in) EncodePpmByte(model, coder, b);
  // Flush runs after the last byte so the coder's remaining state reaches out.
  coder.Flush();
  return std::vector<u8>(out.begin(), out.end());
}

void Finish(benchmark::State& state, size_t original, size_t packed) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(original));
  // Packed size over original: 1 MB packed to 250 KB gives 0.25.
  state.counters["ratio"] = double(packed) / double(original);
  state.SetLabel(kCorpusName[state.range(0)]);
}

void BM_PpmDecode(benchmark::State& state) {
  const auto& in = Corpus(int(state.range(0)));
  // Packing happens once before the loop; only decoding is timed.
  std::vector<u8> packed = PpmPack(in);
  std::vector<u8> out(in.size());
  PpmModel model;
  for (auto _ : state) {
    // Restarting the model on each iteration puts the decoder in the encoder's starting state.
    // Without this, the second pass would decode with a model trained on the first.
    model.StartModel(kMemory, kOrder);
    MemorySource src{packed.data(), packed.size()};
    model.Coder().Init(src);
    // Exactly in.size() bytes are decoded because PpmPack stores no length in the stream.
    for (size_t i = 0; i < out.size(); i++) out[i] = u8(model.DecodePpmByte(src));
    benchmark::DoNotOptimize(out.data());
  }
  if (out != in) state.SkipWithError("PPM round trip differs");
  Finish(state, in.size(), packed.size());
}

// The whole decoding path: a file packed in PPM mode, decoded by the Unpacker.
void BM_PpmUnpacker(benchmark::State& state) {
  const auto& in = Corpus(int(state.range(0)));
  LzEncoder lz(3);
  // The memory option is given in megabytes: 16 MiB becomes 16.
  PpmBlockEncoder enc(lz, PpmOptions{kOrder, kMemory >> 20, false});
  std::vector<u8> packed;
  enc.beginFile(false);
  enc.compress(in.data(), in.size(), packed);
  struct Channel : UnpackChannel {
    const std::vector<u8>* packed;
    size_t pos = 0, written = 0;
    int readPacked(u8* b, int n) override {
      size_t k = std::min(size_t(n), packed->size() - pos);
      std::copy(packed->begin() + std::ptrdiff_t(pos), packed->begin() + std::ptrdiff_t(pos + k), b);
      pos += k;
      return int(k);
    }
    void writeUnpacked(const u8*, size_t n) override { written += n; }
  } channel;
  channel.packed = &packed;
  Unpacker unpacker(channel);
  unpacker.AttachWindow();
  for (auto _ : state) {
    // Input position, output count and output limit are reset before each decode so every pass
    // handles the whole packed file.
    channel.pos = channel.written = 0;
    unpacker.OutputLimit = i64(in.size());
    unpacker.Decompress(29, false);
  }
  // Only the byte count of the last pass is checked, not the content.
  if (channel.written != in.size()) state.SkipWithError("short output");
  Finish(state, in.size(), packed.size());
}

void BM_PpmEncode(benchmark::State& state) {
  const auto& in = Corpus(int(state.range(0)));
  size_t packed = 0;
  for (auto _ : state) packed = PpmPack(in).size();
  Finish(state, in.size(), packed);
}

#ifdef TOVU_HAVE_BZIP2
void BM_Bzip2Decode(benchmark::State& state) {
  const auto& in = Corpus(int(state.range(0)));
  // The output buffer is somewhat larger than the input, leaving room for data that bzip2 cannot
  // shrink.
  std::vector<char> packed(in.size() + in.size() / 50 + 1024);
  unsigned packedSize = unsigned(packed.size());
  // Block size 9, no verbosity and the default work factor.
  BZ2_bzBuffToBuffCompress(packed.data(), &packedSize,
                           const_cast<char*>(reinterpret_cast<const char*>(in.data())),
                           unsigned(in.size()), 9, 0, 0);
  std::vector<char> out(in.size());
  for (auto _ : state) {
    unsigned outSize = unsigned(out.size());
    // small=0 selects bzip2's faster decompression mode, the one that uses more memory.
    BZ2_bzBuffToBuffDecompress(out.data(), &outSize, packed.data(), packedSize, 0, 0);
    benchmark::DoNotOptimize(out.data());
  }
  Finish(state, in.size(), packedSize);
}

#endif

#ifdef TOVU_HAVE_LZMA
void BM_XzDecode(benchmark::State& state) {
  const auto& in = Corpus(int(state.range(0)));
  std::vector<u8> packed(lzma_stream_buffer_bound(in.size()));
  size_t packedSize = 0;
  // Preset 9 with the extreme flag is xz's slowest, tightest setting; the check type is CRC32.
  lzma_easy_buffer_encode(9 | LZMA_PRESET_EXTREME, LZMA_CHECK_CRC32, nullptr, in.data(),
                          in.size(), packed.data(), &packedSize, packed.size());
  std::vector<u8> out(in.size());
  for (auto _ : state) {
    // No memory limit. Both positions are advanced by the decoder, so they are reset on every
    // iteration.
    uint64_t limit = UINT64_MAX;
    size_t inPos = 0, outPos = 0;
    if (lzma_stream_buffer_decode(&limit, 0, nullptr, packed.data(), &inPos, packedSize,
                                  out.data(), &outPos, out.size()) != LZMA_OK)
      state.SkipWithError("xz decode failed");
    benchmark::DoNotOptimize(out.data());
  }
  Finish(state, in.size(), packedSize);
}
#endif

void BM_ZlibInflate(benchmark::State& state) {
  const auto& in = Corpus(int(state.range(0)));
  uLongf packedSize = compressBound(uLong(in.size()));
  std::vector<u8> packed(packedSize);
  // zlib's highest level, 9, for the size counter and the inflate timing.
  compress2(packed.data(), &packedSize, in.data(), uLong(in.size()), 9);
  std::vector<u8> out(in.size());
  for (auto _ : state) {
    uLongf outSize = uLongf(out.size());
    uncompress(out.data(), &outSize, packed.data(), packedSize);
    benchmark::DoNotOptimize(out.data());
  }
  Finish(state, in.size(), packedSize);
}

}  // namespace

// Argument 0 is the mixed corpus and 1 the English text, here and in the registrations below.
BENCHMARK(BM_PpmDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PpmUnpacker)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#ifdef TOVU_HAVE_BZIP2
BENCHMARK(BM_Bzip2Decode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif
#ifdef TOVU_HAVE_LZMA
BENCHMARK(BM_XzDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_ZlibInflate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PpmEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
