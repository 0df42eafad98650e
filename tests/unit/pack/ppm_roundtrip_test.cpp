// The packer's PPM mode through the Unpacker: text, binary, random and mixed data, single
// files and solid sequences, with LZ segments where they pay.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "pack/ppm_block_encoder.h"
#include "unit/pack/lz_roundtrip_support.h"

namespace {

// Picks words from the 18-entry list with a generator seeded by `seed`, and cuts the last word so
// the size is exactly n. Because the same seed gives the same word sequence, Text(30000, s) equals
// the first 30000 bytes of Text(50000, s).
std::vector<u8> Text(size_t n, u32 seed) {
  static const char* words[] = {"installer ", "archive ", "the ", "of ", "and ", "window ",
                                "context ", "model ", "folder ", "setup ", "file ", "a ",
                                "extracts ", "every ", "entry. ", "Then ", "it ", "runs\n"};
  std::mt19937 rng(seed);
  std::vector<u8> out;
  while (out.size() < n) {
    const char* w = words[rng() % 18];
    while (*w && out.size() < n) out.push_back(u8(*w++));
  }
  return out;
}

std::vector<u8> Random(size_t n, u32 seed) {
  std::mt19937 rng(seed);
  std::vector<u8> out(n);
  for (auto& b : out) b = u8(rng());
  return out;
}

// Each step draws a kind from 0 to 7. Kind 0 writes a run of 80..379 copies of one byte. Kind 1,
// once more than 5000 bytes exist, copies 100..499 earlier bytes. Every other case writes a 6-byte
// record: the id in little-endian order (growing by 0..2 each time), a tag 0..3 and a zero byte.
std::vector<u8> Binary(size_t n, u32 seed) {
  // Little-endian records with slowly changing fields, runs and repeats.
  std::mt19937 rng(seed);
  std::vector<u8> out;
  u32 id = 1000;
  while (out.size() < n) {
    u32 kind = rng() % 8;
    if (kind == 0) {
      out.insert(out.end(), 80 + rng() % 300, u8(rng()));
    } else if (kind == 1 && out.size() > 5000) {
      // The source starts 1000..4999 bytes back, which is in range because size exceeds 5000. The
      // copy is at most 499 bytes long, so it reads only bytes that existed before it began.
      size_t from = out.size() - 1000 - rng() % 4000, len = 100 + rng() % 400;
      for (size_t i = 0; i < len; i++) out.push_back(out[from + i]);
    } else {
      id += rng() % 3;
      for (int k = 0; k < 4; k++) out.push_back(u8(id >> (8 * k)));
      out.push_back(u8(rng() % 4));
      out.push_back(0);
    }
  }
  // Trims the overshoot of the last run, copy or record, so the size is exactly n.
  out.resize(n);
  return out;
}

// `lz` is declared before `ppm`, so it is built first and can be passed by reference to the
// PpmBlockEncoder. The unique_ptr keeps its address fixed for the encoder's lifetime.
struct RoundTrip {
  std::unique_ptr<LzEncoder> lz = std::make_unique<LzEncoder>(3);
  std::unique_ptr<PpmBlockEncoder> ppm;
  explicit RoundTrip(PpmOptions o) : ppm(std::make_unique<PpmBlockEncoder>(*lz, o)) {}

  // The first file never starts solid. Later files continue the previous state only when `solid`
  // is set. PackedFile holds the packed bytes and the unpacked size.
  std::vector<PackedFile> Pack(const std::vector<std::vector<u8>>& files, bool solid) {
    std::vector<PackedFile> out;
    for (size_t i = 0; i < files.size(); i++) {
      PackedFile f{{}, files[i].size()};
      ppm->beginFile(solid && i > 0);
      ppm->compress(files[i].data(), files[i].size(), f.packed);
      out.push_back(std::move(f));
    }
    return out;
  }
};

// Packs, unpacks with the same solid flag and compares each file. On request it also reports the
// encoder's stats and the packed sizes summed over all files. An ASSERT failure returns from this
// helper only.
void ExpectRoundTrip(const std::vector<std::vector<u8>>& files, bool solid, PpmOptions o,
                     PpmStats* stats = nullptr, size_t* packedSize = nullptr) {
  RoundTrip rt(o);
  auto packed = rt.Pack(files, solid);
  auto out = UnpackFiles(packed, solid);
  ASSERT_EQ(out.size(), files.size());
  for (size_t i = 0; i < files.size(); i++) ASSERT_TRUE(out[i] == files[i]) << "file " << i;
  if (stats) *stats = rt.ppm->stats();
  if (packedSize) {
    *packedSize = 0;
    for (auto& f : packed) *packedSize += f.packed.size();
  }
}

TEST(PpmRoundTrip, KindsOfData) {
  struct Case {
    const char* name;
    std::vector<u8> data;
  } cases[] = {{"empty", {}},
               {"one byte", {42}},
               {"text", Text(300000, 1)},
               {"binary", Binary(300000, 2)},
               {"random", Random(100000, 3)},
               {"all escapes", std::vector<u8>(5000, 2)}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case runs with order 6 and 8 MB, once with LZ segments forbidden and once with them
    // allowed.
    for (bool allowLz : {false, true}) ExpectRoundTrip({c.data}, false, {6, 8, allowLz, 65536});
  }
}

TEST(PpmRoundTrip, TextCompressesBetterThanLz) {
  std::vector<u8> text = Text(400000, 4);
  size_t ppmSize = 0;
  PpmStats stats;
  ExpectRoundTrip({text}, false, {6, 16, true}, &stats, &ppmSize);
  // LZ is allowed here, yet every byte of the text is expected to go through PPM.
  EXPECT_EQ(stats.ppmBytes, text.size());
  LzEncoder lz(3);
  std::vector<u8> lzPacked;
  lz.beginFile(false);
  lz.compress(text.data(), text.size(), lzPacked);
  // This checks that PPM output is under 90% of the LZ size. For example, 90000 against 100001
  // passes, and 90000 against 100000 fails.
  EXPECT_LT(ppmSize * 10, lzPacked.size() * 9) << ppmSize << " vs " << lzPacked.size();
}

TEST(PpmRoundTrip, OrdersAndMemorySizes) {
  std::vector<u8> data = Text(200000, 5);
  data.insert(data.end(), 1000, 'x');
  // Pairs of order and memory in MB. Order 17 is not representable and rounds down (see the
  // order-code test). The 1000-byte 'x' tail adds a long run.
  for (auto [order, mb] : {std::pair{2, 1u}, {4, 1u}, {16, 2u}, {17, 4u}, {64, 1u}, {64, 32u}})
    ExpectRoundTrip({data}, false, {order, mb, false});
}

TEST(PpmRoundTrip, SwitchesBetweenPpmAndLzInOneFile) {
  // Text, then random data (LZ is smaller there: it stores bytes in 8 bits), then text.
  std::vector<u8> data = Text(200000, 6);
  std::vector<u8> noise = Random(150000, 7);
  // Layout: 65536 bytes of text, then 150000 random bytes, then the rest of the text.
  data.insert(data.begin() + 65536, noise.begin(), noise.end());
  PpmStats stats;
  ExpectRoundTrip({data}, false, {6, 16, true, 32768}, &stats);
  // At least one LZ segment is expected, and more than one PPM block, so PPM has to resume after
  // LZ.
  EXPECT_GT(stats.lzSegments, 0u);
  EXPECT_GT(stats.ppmBlocks, 1u);
  EXPECT_GT(stats.ppmBytes, 0u);
}

TEST(PpmRoundTrip, MatchesAndRunsAreUsed) {
  std::vector<u8> data = Text(20000, 8);
  std::vector<u8> block = Random(3000, 9);
  data.insert(data.end(), block.begin(), block.end());
  data.insert(data.end(), 5000, 'z');
  std::vector<u8> more = Text(10000, 10);
  data.insert(data.end(), more.begin(), more.end());
  data.insert(data.end(), block.begin(), block.end());  // a long repeat of random bytes
  PpmStats stats;
  ExpectRoundTrip({data}, false, {8, 8, false}, &stats);
  // The 5000-byte 'z' run and the second copy of the 3000 random bytes should be coded as runs and
  // matches. Each bound leaves 100 bytes of slack.
  EXPECT_GE(stats.runBytes, 4900u);
  EXPECT_GE(stats.matchBytes, 2900u);
}

TEST(PpmRoundTrip, SolidAndNonSolidSequences) {
  // The fourth file uses the same seed as the first, so it repeats the first file's opening bytes.
  // The empty file places a zero-length entry in the middle of the sequence.
  std::vector<std::vector<u8>> files = {Text(50000, 11), Binary(40000, 12), {}, Text(30000, 11),
                                        Random(20000, 13), Text(70000, 14)};
  for (bool solid : {false, true}) {
    for (bool allowLz : {false, true}) {
      SCOPED_TRACE(testing::Message() << "solid " << solid << " lz " << allowLz);
      ExpectRoundTrip(files, solid, {6, 4, allowLz, 16384});
    }
  }
}

TEST(PpmRoundTrip, SolidFilesContinueTheModel) {
  // Small files of the same vocabulary: a warm model codes each later one in fewer bytes.
  std::vector<std::vector<u8>> files;
  for (u32 i = 0; i < 6; i++) files.push_back(Text(3000, 20 + i));
  size_t solidSize = 0, separateSize = 0;
  ExpectRoundTrip(files, true, {6, 4, false}, nullptr, &solidSize);
  ExpectRoundTrip(files, false, {6, 4, false}, nullptr, &separateSize);
  // Solid output must be under 80% of the separate total.
  EXPECT_LT(solidSize * 10, separateSize * 8) << solidSize << " vs " << separateSize;
}

TEST(PpmRoundTrip, SolidMixOfLzAndPpmFiles) {
  // LZ-only files (plain LzEncoder) and PPM files share one solid stream.
  std::vector<std::vector<u8>> files = {Text(30000, 16), Binary(30000, 17), Text(30000, 18)};
  LzEncoder lz(3);
  // The PPM encoder shares `lz`. File 1 is packed by `lz` directly with beginFile(true), so it
  // continues the solid stream between the two PPM files.
  PpmBlockEncoder ppm(lz, {6, 2, false});
  std::vector<PackedFile> packed;
  for (size_t i = 0; i < files.size(); i++) {
    PackedFile f{{}, files[i].size()};
    if (i == 1) {
      lz.beginFile(true);
      lz.compress(files[i].data(), files[i].size(), f.packed);
    } else {
      ppm.beginFile(i > 0);
      ppm.compress(files[i].data(), files[i].size(), f.packed);
    }
    packed.push_back(std::move(f));
  }
  auto out = UnpackFiles(packed, true);
  for (size_t i = 0; i < files.size(); i++) EXPECT_TRUE(out[i] == files[i]) << i;
}

// The cases show the accepted range: orders 2..64 and memory 1..256 MB. An empty string gives 6
// and 16. Leading zeros, signs, empty parts and a third field are refused.
TEST(PpmOption, CommandLineValues) {
  struct {
    const char* text;
    bool ok;
    int order;
    u32 mb;
  } cases[] = {{"", true, 6, 16},      {"8", true, 8, 16},     {"64:256", true, 64, 256},
               {"2:1", true, 2, 1},     {"1", false, 0, 0},     {"65", false, 0, 0},
               {"8:0", false, 0, 0},    {"8:257", false, 0, 0}, {"8:", false, 0, 0},
               {":8", false, 0, 0},     {"x", false, 0, 0},     {"8:16:2", false, 0, 0},
               {"-4", false, 0, 0},     {"0008", false, 0, 0}};
  for (auto c : cases) {
    PpmOptions o;
    EXPECT_EQ(ParsePpmOption(c.text, o), c.ok) << c.text;
    if (!c.ok) {
      // Only the order is checked to be unchanged after a failed parse.
      EXPECT_EQ(o.order, PpmOptions{}.order) << "unchanged on failure: " << c.text;
      continue;
    }
    EXPECT_EQ(o.order, c.order) << c.text;
    EXPECT_EQ(o.memoryMb, c.mb) << c.text;
  }
}

// Orders up to 16 map to code order-1, and order 1 is raised to code 1 (order 2). Above 16, code c
// decodes to 16+3*(c+1-16), and an order between two steps rounds down. For example, 21 gives code
// 16, which decodes to 19. Anything above 64 clamps to code 31, which decodes to 64.
TEST(PpmOrderCodes, RoundDownToRepresentableOrders) {
  struct {
    int order;
    u32 code;
    int effective;
  } cases[] = {{1, 1, 2}, {2, 1, 2}, {16, 15, 16}, {17, 16, 19}, {19, 16, 19},
               {21, 16, 19}, {22, 17, 22}, {64, 31, 64}, {99, 31, 64}};
  for (auto c : cases) {
    EXPECT_EQ(PpmOrderCode(c.order), c.code) << c.order;
    EXPECT_EQ(PpmOrderOfCode(PpmOrderCode(c.order)), c.effective) << c.order;
  }
}

}  // namespace
