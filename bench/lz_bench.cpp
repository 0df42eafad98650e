// LZ coder speed and ratio on a mixed corpus (executables, headers, scripts), each side
// against its peer in the same run: our Unpacker against zlib's inflate (each decoding its
// own compressed form of the corpus), our LzEncoder per level against zlib's deflate at
// level 9 and, where liblzma is present, xz at preset 9. Sizes appear as counters:
// `packed` bytes and `vs_gzip9` (packed size / zlib level-9 size).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <map>
#include <vector>

#include "lz_corpus.h"
#include "pack/lz_encoder.h"
#include "unpack/unpacker.h"
#ifdef TOVU_HAVE_LZMA
#include <lzma.h>
#endif

namespace {

const std::vector<u8>& Corpus() {
  // The static is built on the first call only, so every benchmark uses the same corpus of about 8
  // MB.
  static const std::vector<u8> data = corpus::Concatenate(corpus::MixedFiles(8));
  return data;
}

const std::vector<u8>& Zlib9() {
  // Compresses the corpus once at level 9 and trims the buffer to the size compress2 reports.
  static const std::vector<u8> packed = [] {
    const auto& in = Corpus();
    uLongf n = compressBound(uLong(in.size()));
    std::vector<u8> out(n);
    compress2(out.data(), &n, in.data(), uLong(in.size()), 9);
    out.resize(n);
    return out;
  }();
  return packed;
}

std::vector<u8> PackOurs(int level) {
  const auto& in = Corpus();
  // A new encoder per call, with beginFile before compress, so results at one level do not depend
  // on earlier calls.
  LzEncoder enc(level);
  std::vector<u8> out;
  enc.beginFile(false);
  enc.compress(in.data(), in.size(), out);
  return out;
}

// Output goes to a preallocated buffer: the channel costs one copy, as a file write would.
class BufferChannel : public UnpackChannel {
 public:
  // Keeps a reference to the packed input, which must outlive the channel. The output buffer is
  // sized to the expected decoded length.
  BufferChannel(const std::vector<u8>& in, size_t outSize) : in_(in), out_(outSize) {}
  // Must be called before each decode so reading restarts at the first packed byte and writing at
  // the buffer's start.
  void rewind() { pos_ = written_ = 0; }
  int readPacked(u8* b, int n) override {
    size_t k = std::min(size_t(n), in_.size() - pos_);
    std::memcpy(b, in_.data() + pos_, k);
    pos_ += k;
    return int(k);
  }
  void writeUnpacked(const u8* b, size_t n) override {
    // The copy stops at the end of out_, but written_ still grows by the full n.
    size_t k = std::min(n, out_.size() - written_);
    std::memcpy(out_.data() + written_, b, k);
    written_ += n;
  }
  const std::vector<u8>& output() const { return out_; }

 private:
  const std::vector<u8>& in_;
  std::vector<u8> out_;
  size_t pos_ = 0, written_ = 0;
};

const std::vector<u8>& Ours(int level) {
  // Each level is packed once. References into a std::map stay valid when later levels are added,
  // so a returned reference remains usable.
  static std::map<int, std::vector<u8>> cache;
  auto it = cache.find(level);
  if (it == cache.end()) it = cache.emplace(level, PackOurs(level)).first;
  return it->second;
}

double SecondsOf(void (*run)(void*), void* arg) {
  double best = 1e9;
  for (int i = 0; i < 3; i++) {
    auto t0 = std::chrono::steady_clock::now();
    run(arg);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

void Inflate(void* out) {
  auto& o = *static_cast<std::vector<u8>*>(out);
  uLongf n = uLongf(o.size());
  uncompress(o.data(), &n, Zlib9().data(), uLong(Zlib9().size()));
}

// Also reports `vs_inflate`: our decoding speed over zlib's, timed back to back here.
void BM_UnpackerDecode(benchmark::State& state) {
  // state.range(0) is the LzEncoder level the corpus was packed with: 3 or 5.
  const std::vector<u8>& packed = Ours(int(state.range(0)));
  const auto& in = Corpus();
  BufferChannel ch(packed, in.size());
  Unpacker unpacker(ch);
  unpacker.AttachWindow();
  for (auto _ : state) {
    ch.rewind();
    unpacker.OutputLimit = i64(in.size());
    unpacker.Decompress(29, false);
  }
  // After the loop, the last iteration's output must equal the corpus byte for byte.
  if (ch.output() != in) state.SkipWithError("decoded data differs");
  state.SetBytesProcessed(i64(state.iterations()) * i64(in.size()));
  state.counters["packed"] = double(packed.size());
  // SecondsOf takes a plain function pointer, so the lambda captures nothing and reaches the
  // channel, Unpacker and size through this struct passed as void*.
  struct Ctx {
    BufferChannel* ch;
    Unpacker* u;
    i64 size;
  } ctx{&ch, &unpacker, i64(in.size())};
  double ours = SecondsOf(
      [](void* a) {
        auto* c = static_cast<Ctx*>(a);
        c->ch->rewind();
        c->u->OutputLimit = c->size;
        c->u->Decompress(29, false);
      },
      &ctx);
  std::vector<u8> zout(in.size());
  double zlib = SecondsOf(Inflate, &zout);
  // zlib time over our time: 0.2 s against 0.1 s gives 2, meaning our decoder was twice as fast on
  // this corpus.
  state.counters["vs_inflate"] = zlib / ours;
}

void BM_ZlibInflate(benchmark::State& state) {
  const auto& in = Corpus();
  const auto& packed = Zlib9();
  std::vector<u8> out(in.size());
  for (auto _ : state) {
    uLongf n = uLongf(out.size());
    uncompress(out.data(), &n, packed.data(), uLong(packed.size()));
    benchmark::DoNotOptimize(out.data());
  }
  // Checks that the last inflate rebuilt the corpus exactly.
  if (out != in) state.SkipWithError("zlib output differs");
  state.SetBytesProcessed(i64(state.iterations()) * i64(in.size()));
  state.counters["packed"] = double(packed.size());
}

void BM_LzCompress(benchmark::State& state) {
  const auto& in = Corpus();
  size_t packed = 0;
  // Each iteration packs from scratch through PackOurs, not the cache in Ours, so the time covers
  // a full compression.
  for (auto _ : state) packed = PackOurs(int(state.range(0))).size();
  state.SetBytesProcessed(i64(state.iterations()) * i64(in.size()));
  state.counters["packed"] = double(packed);
  // Below 1 means our output at this level is smaller than zlib level 9.
  state.counters["vs_gzip9"] = double(packed) / double(Zlib9().size());
}

void BM_ZlibDeflate9(benchmark::State& state) {
  const auto& in = Corpus();
  std::vector<u8> out(compressBound(uLong(in.size())));
  uLongf n = 0;
  for (auto _ : state) {
    n = uLongf(out.size());
    compress2(out.data(), &n, in.data(), uLong(in.size()), 9);
  }
  state.SetBytesProcessed(i64(state.iterations()) * i64(in.size()));
  state.counters["packed"] = double(n);
  // This benchmark is the reference, so its ratio is 1 by definition.
  state.counters["vs_gzip9"] = 1.0;
}

#ifdef TOVU_HAVE_LZMA
void BM_XzCompress9(benchmark::State& state) {
  const auto& in = Corpus();
  std::vector<u8> out(lzma_stream_buffer_bound(in.size()));
  size_t n = 0;
  for (auto _ : state) {
    // liblzma treats the output position as in/out and starts writing at it, so it is reset before
    // each encode.
    n = 0;
    lzma_easy_buffer_encode(9, LZMA_CHECK_CRC32, nullptr, in.data(), in.size(), out.data(), &n,
                            out.size());
  }
  state.SetBytesProcessed(i64(state.iterations()) * i64(in.size()));
  state.counters["packed"] = double(n);
  state.counters["vs_gzip9"] = double(n) / double(Zlib9().size());
}
BENCHMARK(BM_XzCompress9)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

}  // namespace

// Decoding is measured for corpora packed at levels 3 and 5.
BENCHMARK(BM_UnpackerDecode)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);
// Compression runs once at each level from 1 to 5.
BENCHMARK(BM_LzCompress)->DenseRange(1, 5)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ZlibDeflate9)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
