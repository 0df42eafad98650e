// The PPM fuzzer's seeds are streams from the packer's PPM mode, after the fuzzer's mode byte
// (0: the bytes are a method-29 stream). This test checks that tests/fuzz/seeds/fuzz_ppm/
// holds what the packer writes now; TOVU_UPDATE_SEEDS=1 rewrites the files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "pack/ppm_block_encoder.h"

namespace {

// Puts the fuzzer's mode byte 0 first, then one non-solid file's stream. Each call builds a fresh
// LzEncoder and PpmBlockEncoder, so no model state carries from one seed to the next.
std::vector<u8> Seed(const std::vector<u8>& data, PpmOptions options) {
  LzEncoder lz(2);
  PpmBlockEncoder enc(lz, options);
  std::vector<u8> out = {0x00};
  enc.beginFile(false);
  enc.compress(data.data(), data.size(), out);
  return out;
}

// The generator is seeded with 3, so the inputs, and so the bytes compared with the stored files,
// are the same on every run. The word list includes byte 2, which the test-side PPM writer uses as
// its first escape byte.
TEST(PpmFuzzSeeds, AreWhatThePackerWrites) {
  std::mt19937 rng(3);
  std::vector<u8> text, mixed, repeats;
  const char* words[] = {"alpha ", "beta ", "gamma ", "delta\n", "2 ", "\x02 "};
  while (text.size() < 6000) {
    const char* w = words[rng() % 6];
    text.insert(text.end(), w, w + std::char_traits<char>::length(w));
  }
  mixed = text;
  // The mixed input is text, then 3000 random bytes, then the first 2000 bytes of the text again.
  // The options for this seed allow LZ, so the encoder has a random stretch where it can choose
  // LZ.
  for (int i = 0; i < 3000; i++) mixed.push_back(u8(rng()));
  mixed.insert(mixed.end(), text.begin(), text.begin() + 2000);
  repeats = text;
  // A 300-byte run of 'r' and an 800-byte repeat of earlier text give the encoder a run and a
  // match to code.
  repeats.insert(repeats.end(), 300, 'r');
  repeats.insert(repeats.end(), text.begin() + 100, text.begin() + 900);

  // The first three option fields are the order, the memory size in MB and whether LZ segments are
  // allowed.
  const std::pair<const char*, std::vector<u8>> seeds[] = {
      {"text_o4", Seed(text, {4, 1, false})},
      {"text_o64", Seed(text, {64, 1, false})},
      {"mixed_lz_ppm", Seed(mixed, {6, 1, true, 2048})},
      {"matches_runs", Seed(repeats, {3, 1, false})},
  };
  const std::string dir = std::string(TOVU_SOURCE_DIR) + "/tests/fuzz/seeds/fuzz_ppm/";
  // Only the variable's presence is checked, so any value, even an empty one, turns on update
  // mode.
  const bool update = std::getenv("TOVU_UPDATE_SEEDS") != nullptr;
  for (const auto& [name, bytes] : seeds) {
    if (update) {
      std::ofstream f(dir + name, std::ios::binary);
      f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
      // In update mode nothing is compared, so the test passes whatever the packer writes.
      continue;
    }
    std::ifstream f(dir + name, std::ios::binary);
    ASSERT_TRUE(f.good()) << name << " missing; run with TOVU_UPDATE_SEEDS=1";
    std::vector<u8> stored((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, bytes) << name << " is stale; run with TOVU_UPDATE_SEEDS=1";
  }
}

}  // namespace
