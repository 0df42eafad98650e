// The header fuzzer's seeds are archives from this writer (from the main block on). This test
// checks that the files in tests/fuzz/seeds/fuzz_header/ are what the writer produces now;
// TOVU_UPDATE_SEEDS=1 rewrites them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "sample_archive.h"

namespace {

// Drops everything up to the end of the signature that starts at start, so the seed begins at the
// main block.
std::vector<u8> WithoutSignature(const std::vector<u8>& archive, u64 start) {
  return std::vector<u8>(archive.begin() + long(start + kSignatureSize), archive.end());
}

// One archive that sets as many file header fields as possible: a compact wide name, a UTF-8 name,
// a size above 32 bits, a salt, every extended time with a different precision, a trailing comment
// and an unknown size, followed by an old comment block and an end block with the next-volume and
// volume-number flags.
std::vector<u8> EveryFileField() {
  std::vector<u8> out;
  VectorSink sink(out);
  BlockWriter w(sink);
  w.writeSignature();
  EXPECT_TRUE(w.writeMainBlock(MainBlock{mainflag::kEncryptVersion | mainflag::kVolume, 0, 0, 36, {}}));
  FileBlock f;
  f.name = "?_/x:y.txt";
  f.wideName = u"\u0416_/x:y.txt";
  f.nameEncoding = NameEncoding::kCompact;
  f.packedSize = 3;
  f.unpackedSize = 1ull << 33;
  f.salt = std::array<u8, 8>{1, 2, 3, 4, 5, 6, 7, 8};
  f.extendedTimes = true;
  for (int k = 0; k < kTimeCount; k++) {
    f.times[k].time = ExtendedTime{true, 0x50000000u, k % 2 == 0, 0x123456};
    f.times[k].precision = u8(k);
  }
  f.trailingComment = SampleBytes("comment");
  EXPECT_TRUE(w.writeFileBlock(f, SampleBytes("abc")));
  FileBlock u;
  u.wideName = u"\u00FCber/\U0001F600";
  u.nameEncoding = NameEncoding::kUtf8;
  u.unpackedSize = kUnknownSize;
  u.hostSystem = 6;
  u.unpackVersion = 15;
  u.attributes = 0x10;
  EXPECT_TRUE(w.writeFileBlock(u));
  EXPECT_TRUE(w.writeOldCommentBlock(OldCommentBlock{0, {}, SampleBytes("old")}));
  EXPECT_TRUE(w.writeEndBlock(EndBlock{endflag::kNextVolume | endflag::kVolumeNumber, 0, 1}));
  // The writer starts at offset 0, so the signature is at the front.
  return WithoutSignature(out, 0);
}

std::vector<std::pair<std::string, std::vector<u8>>> Seeds() {
  std::vector<std::pair<std::string, std::vector<u8>>> seeds;
  std::vector<u8> types;
  // types and start are outputs, overwritten by each SampleArchive call.
  u64 start = 0;
  seeds.push_back({"plain.bin", WithoutSignature(SampleArchive({}, types, start), start)});
  seeds.push_back({"embedded_comment.bin",
                   WithoutSignature(SampleArchive({false, true, 0}, types, start), start)});
  ToyHeaderEncryptor enc;
  seeds.push_back({"encrypted_headers.bin",
                   WithoutSignature(SampleArchive({true, false, 0}, types, start, &enc), start)});
  seeds.push_back({"file_fields.bin", EveryFileField()});
  return seeds;
}

TEST(FuzzSeeds, HeaderSeedsAreCurrent) {
  const std::string dir = std::string(TOVU_SOURCE_DIR) + "/tests/fuzz/seeds/fuzz_header/";
  const bool update = std::getenv("TOVU_UPDATE_SEEDS") != nullptr;
  for (const auto& [name, bytes] : Seeds()) {
    // In update mode each seed is rewritten and not compared. Otherwise a missing file fails with
    // a hint, and a file that differs is reported as stale.
    if (update) {
      std::ofstream f(dir + name, std::ios::binary);
      f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
      ASSERT_TRUE(f.good()) << name;
      continue;
    }
    std::ifstream f(dir + name, std::ios::binary);
    ASSERT_TRUE(f.good()) << name << " missing; run with TOVU_UPDATE_SEEDS=1";
    std::vector<u8> stored((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, bytes) << name << " is stale; run with TOVU_UPDATE_SEEDS=1";
  }
}

}  // namespace
