// SHA-1, AES-128-CBC decryption and the key derivation against OpenSSL in the same run.
// After the table the ratios ours / OpenSSL are printed (above 1: we are faster).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "crypt/aes.h"
#include "crypt/derive_key.h"
#include "crypt/sha1.h"

namespace {

// 1 MiB is 65536 whole 16-byte AES blocks, so CBC decryption needs no partial block and no
// padding.
constexpr size_t kBufferSize = 1 << 20;

// The fixed seed gives the same buffer in every benchmark, so ours and OpenSSL work on identical
// bytes.
std::vector<u8> Buffer() {
  std::vector<u8> b(kBufferSize);
  std::mt19937 rng(1);
  for (auto& x : b) x = u8(rng());
  return b;
}

// Our decryptor and the OpenSSL context get the same key and vector.
const u8 kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                     0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
const u8 kVector[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Picks the table or the hardware path through AesUseHardware, and skips the run when hardware is
// asked for but AesHardwareAvailable says no. The final AesUseHardware(true) keeps the table
// setting from reaching benchmarks that run afterwards.
void AesDecrypt(benchmark::State& state, bool hardware) {
  if (hardware && !AesHardwareAvailable()) {
    state.SkipWithError("no AES instructions");
    return;
  }
  (void)AesUseHardware(hardware);
  auto buf = Buffer();
  AesDecryptor d;
  AesSetKey(d, kKey, kVector);
  for (auto _ : state) {
    benchmark::DoNotOptimize(AesDecryptCbc(d, buf.data(), buf.size()));
    // ClobberMemory makes the compiler treat the buffer writes as observed, so the decryption
    // cannot be dropped as dead work.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buf.size()));
  (void)AesUseHardware(true);
}
void BM_AesDecryptCbc_Tables(benchmark::State& s) { AesDecrypt(s, false); }
void BM_AesDecryptCbc_Hardware(benchmark::State& s) { AesDecrypt(s, true); }

void BM_OpenSslAes128CbcDecrypt(benchmark::State& state) {
  auto buf = Buffer();
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, kKey, kVector);
  // With padding on, OpenSSL's decrypt update holds back the last block for the final call.
  // Turning it off makes each update process all 1 MiB, like our call.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  for (auto _ : state) {
    int n = 0;
    // Input and output are the same buffer, so each iteration decrypts the previous one's output;
    // the bytes change but the work per byte does not.
    EVP_DecryptUpdate(ctx, buf.data(), &n, buf.data(), int(buf.size()));
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  EVP_CIPHER_CTX_free(ctx);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buf.size()));
}

void BM_Sha1(benchmark::State& state) {
  auto buf = Buffer();
  u32 digest[5];
  for (auto _ : state) {
    // A fresh context per iteration hashes the buffer as one complete message, matching the single
    // EVP_Digest call on the OpenSSL side.
    Sha1Context c;
    Sha1Init(c);
    Sha1Update(c, buf.data(), buf.size(), true);
    Sha1Final(c, digest, true);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buf.size()));
}

void BM_OpenSslSha1(benchmark::State& state) {
  auto buf = Buffer();
  u8 digest[20];
  unsigned len = 0;
  for (auto _ : state) {
    EVP_Digest(buf.data(), buf.size(), digest, &len, EVP_sha1(), nullptr);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buf.size()));
}

// One full derivation (the cache is emptied each time): a 16-character password with a salt.
const std::u16string kPassword = u"correct horse 42";
const u8 kSalt[8] = {1, 2, 3, 4, 5, 6, 7, 8};

void BM_DeriveKey(benchmark::State& state) {
  AesDecryptor d;
  for (auto _ : state) {
    // Emptying the cache before each call forces DeriveKey to do the full derivation instead of
    // returning a stored key. The reset after the loop leaves no cached key for whatever runs
    // next.
    ResetKeyCache();
    benchmark::DoNotOptimize(DeriveKey(d, kPassword, kSalt, false, true));
  }
  ResetKeyCache();
}

// The same byte stream through OpenSSL: 262144 updates of password+salt and of the 3-byte
// counter, and the 16 intermediate digests.
void BM_OpenSslSha1SameBytesAsDeriveKey(benchmark::State& state) {
  // The password becomes little-endian UTF-16 bytes, low byte first ('c' gives 0x63 0x00). 16
  // characters give 32 bytes, and the salt makes 40 bytes per round.
  std::vector<u8> raw;
  for (char16_t c : kPassword) {
    raw.push_back(u8(c));
    raw.push_back(u8(c >> 8));
  }
  raw.insert(raw.end(), kSalt, kSalt + 8);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_MD_CTX* fork = EVP_MD_CTX_new();
  u8 digest[20];
  unsigned len;
  for (auto _ : state) {
    EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr);
    for (u32 i = 0; i < kKeyDerivationRounds; i++) {
      EVP_DigestUpdate(ctx, raw.data(), raw.size());
      // The counter is the round number as 3 little-endian bytes: round 70000 (0x011170) gives
      // 0x70 0x11 0x01.
      const u8 counter[3] = {u8(i), u8(i >> 8), u8(i >> 16)};
      EVP_DigestUpdate(ctx, counter, 3);
      // At 16 evenly spaced rounds, starting with round 0, the running context is copied and the
      // copy is finished. This yields an intermediate digest and leaves the main hash running.
      if (i % (kKeyDerivationRounds / 16) == 0) {
        EVP_MD_CTX_copy_ex(fork, ctx);
        EVP_DigestFinal_ex(fork, digest, &len);
      }
    }
    EVP_DigestFinal_ex(ctx, digest, &len);
    benchmark::DoNotOptimize(digest);
  }
  EVP_MD_CTX_free(ctx);
  EVP_MD_CTX_free(fork);
}

// Keeps each benchmark's rate (bytes per CPU second, or 1 / CPU time for the derivations)
// for the ratio lines; CPU time, so that other load on the machine cancels out.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Prints the normal table first, then stores one rate per plain iteration run, skipping failed
  // runs and aggregate rows. Throughput benchmarks have bytes_per_second from SetBytesProcessed.
  // The two derivations do not, so their rate is 1 / CPU time in their unit: 0.25 ms gives 4.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
      auto it = r.counters.find("bytes_per_second");
      double rate = it != r.counters.end() ? double(it->second)
                                           : 1.0 / r.GetAdjustedCPUTime();
      // Rates are keyed by benchmark name, so a later run with the same name replaces the earlier
      // one.
      rates[r.benchmark_name()] = rate;
    }
  }
  // Prints nothing when either side has no rate, for example when the hardware run was skipped or
  // a filter left one side out.
  void Ratio(const char* ours, const char* peer) {
    if (!rates.count(ours) || !rates.count(peer)) return;
    std::printf("%-28s / %-36s %6.2fx\n", ours, peer, rates[ours] / rates[peer]);
  }
  std::map<std::string, double> rates;
};

}  // namespace

BENCHMARK(BM_AesDecryptCbc_Tables);
BENCHMARK(BM_AesDecryptCbc_Hardware);
BENCHMARK(BM_OpenSslAes128CbcDecrypt);
BENCHMARK(BM_Sha1);
BENCHMARK(BM_OpenSslSha1);
// Both derivation benchmarks use milliseconds, so their 1 / CPU-time rates share a scale and their
// ratio is meaningful.
BENCHMARK(BM_DeriveKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSslSha1SameBytesAsDeriveKey)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nours / OpenSSL (rate ratio, above 1 is faster):\n");
  reporter.Ratio("BM_AesDecryptCbc_Tables", "BM_OpenSslAes128CbcDecrypt");
  reporter.Ratio("BM_AesDecryptCbc_Hardware", "BM_OpenSslAes128CbcDecrypt");
  reporter.Ratio("BM_Sha1", "BM_OpenSslSha1");
  reporter.Ratio("BM_DeriveKey", "BM_OpenSslSha1SameBytesAsDeriveKey");
  benchmark::Shutdown();
  return 0;
}
