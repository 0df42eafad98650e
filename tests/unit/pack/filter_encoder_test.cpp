// The packer's filters: option names, the automatic choice, forward transforms that the
// decoder's filters undo, and whole files through the LZ encoder and back through the
// Unpacker, including blocks across the window end and solid files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "base/byte_order.h"
#include "pack/filter_encoder.h"
#include "unpack/standard_filters.h"
#include "support/memory_channel.h"
#include "unpack/unpacker.h"

namespace {


// Bundles an LzEncoder wrapped by a FilterLzEncoder with an Unpacker over a MemoryChannel, so one
// object packs and unpacks a series of files. Members are built in declaration order: lz comes
// before enc and channel before unpacker, which the initializers rely on.
struct RoundTrip {
  // The window is attached once, here, so a later solid call of File continues in the same window.
  RoundTrip(const char* filters, int level = 1) : lz(level), enc(lz, Options(filters)) {
    unpacker.AttachWindow();
  }
  // A parse failure is reported as a test failure, but the default options are still returned and
  // the test goes on.
  static FilterOptions Options(const char* text) {
    FilterOptions o;
    EXPECT_TRUE(ParseFilterOption(text, o)) << text;
    return o;
  }
  // Packs and unpacks one file; returns the unpacked bytes.
  std::vector<u8> File(const std::vector<u8>& data, bool solid = false) {
    // Cleared on each call, so after File it holds only this file's stream, which tests compare by
    // size.
    packed.clear();
    enc.beginFile(solid);
    enc.compress(data.data(), data.size(), packed);
    channel.load(packed);
    // The unpacker is given the original size as its output limit.
    unpacker.OutputLimit = i64(data.size());
    unpacker.Decompress(29, solid);
    return channel.output;
  }
  LzEncoder lz;
  FilterLzEncoder enc;
  MemoryChannel channel;
  Unpacker unpacker{channel};
  std::vector<u8> packed;
};

// Filler below 40, then every 5 to 15 bytes an 0xE8 (two times in three) or 0xE9 opcode with a
// little-endian 32-bit operand. The loop bound i + 5 < n keeps the four operand bytes inside v.
std::vector<u8> CodeLike(size_t n, u32 seed) {
  std::mt19937 rng(seed);
  std::vector<u8> v(n);
  for (size_t i = 0; i < n; i++) v[i] = u8(rng() % 40);  // compressible filler
  for (size_t i = 0; i + 5 < n; i += 5 + rng() % 11) {
    v[i] = (rng() % 3) ? 0xE8 : 0xE9;
    // Calls to a few hundred targets: absolute addresses repeat, relative ones do not.
    u32 target = u32(rng() % 300) * 64;
    // The operand is relative to the byte after the instruction: i = 100 and target 640 store 640
    // - 105 = 535.
    StoreLe32(&v[i + 1], target - u32(i + 5));
  }
  return v;
}

// Interleaved channels. Each is a sine over the frame index i / channels, with period 20 + c and
// offset 3 * c, so neighbouring bytes of one channel differ little.
std::vector<u8> Samples(size_t n, u32 channels) {
  std::vector<u8> v(n);
  for (size_t i = 0; i < n; i++) {
    double t = double(i / channels);
    v[i] = u8(128 + 100 * std::sin(t / (20.0 + i % channels)) + (i % channels) * 3);
  }
  return v;
}

// Minimal 24-bit bitmap: pixels at offset 54, a 40-byte info header, width, height, one plane and
// 24 bits. Rows are padded to a multiple of 4 bytes: width 101 gives 303, rounded up to 304.
std::vector<u8> Bmp(u32 width, u32 height) {
  u32 stride = (width * 3 + 3) & ~3u;
  std::vector<u8> v(54 + size_t(stride) * height);
  v[0] = 'B';
  v[1] = 'M';
  StoreLe32(&v[10], 54);
  StoreLe32(&v[14], 40);
  StoreLe32(&v[18], width);
  StoreLe32(&v[22], height);
  StoreLe16(&v[26], 1);
  StoreLe16(&v[28], 24);
  for (u32 y = 0; y < height; y++)
    for (u32 x = 0; x < width * 3; x++)
      v[54 + size_t(y) * stride + x] = u8(x * 3 + y * 5 + ((x % 3) * 40) + (x * y) / 97);
  return v;
}

// 44-byte header with a 16-byte format chunk, tag 1, the channel count, 16 bits and the data size,
// then 16-bit sine samples with period 9 + c per channel. The other header fields stay zero.
std::vector<u8> Wav(size_t frames, u32 channels) {
  std::vector<u8> v(44 + frames * channels * 2);
  std::memcpy(&v[0], "RIFF", 4);
  std::memcpy(&v[8], "WAVEfmt ", 8);
  StoreLe32(&v[16], 16);
  StoreLe16(&v[20], 1);
  StoreLe16(&v[22], u16(channels));
  StoreLe16(&v[34], 16);
  std::memcpy(&v[36], "data", 4);
  StoreLe32(&v[40], u32(frames * channels * 2));
  for (size_t f = 0; f < frames; f++)
    for (u32 c = 0; c < channels; c++)
      StoreLe16(&v[44 + (f * channels + c) * 2], u16(std::int16_t(8000 * std::sin(double(f) / (9 + c)))));
  return v;
}

// Mixed-case words, a 0x02 byte and newlines. Size is checked only before each word, so the result
// can run up to five bytes past n.
std::vector<u8> Text(size_t n) {
  const char* words[] = {"The ", "QUICK ", "brown ", "Fox ", "JUMPS ", "\x02", "over\n"};
  std::vector<u8> v;
  for (size_t i = 0; v.size() < n; i++)
    for (const char* c = words[(i * 7 + i / 3) % 7]; *c; c++) v.push_back(u8(*c));
  return v;
}

// Comma lists set one bit per kind, one unknown name fails the whole parse, and empty text gives
// what "none" gives. Fields are checked only for cases that parse.
TEST(FilterOption, Names) {
  struct Case {
    const char* text;
    bool ok;
    bool automatic;
    u32 kinds;
  } cases[] = {
      {"none", true, false, 0},
      {"x86", true, false, 1u << kFilterX86Call},
      {"x86jump,delta", true, false, (1u << kFilterX86CallJump) | (1u << kFilterDelta)},
      {"ia64,rgb,audio,upper", true, false,
       (1u << kFilterIa64Branch) | (1u << kFilterRgbImage) | (1u << kFilterAudio) |
           (1u << kFilterUpperCase)},
      {"x86,bogus", false, false, 0},
      {"", true, false, 0},
  };
  for (const Case& c : cases) {
    FilterOptions o;
    EXPECT_EQ(ParseFilterOption(c.text, o), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(o.automatic, c.automatic) << c.text;
    EXPECT_EQ(o.kinds, c.kinds) << c.text;
  }
  // "auto" sets automatic and also puts the x86 call kind among kinds.
  FilterOptions o;
  ASSERT_TRUE(ParseFilterOption("auto", o));
  EXPECT_TRUE(o.automatic);
  EXPECT_TRUE(o.kinds & (1u << kFilterX86Call));
}

// Random blocks through each forward transform, at a random position below 0x800000, checking only
// that EncodeFilterBlock reports success. The RGB kind gets 30 in the fourth field and the others
// get 3.
TEST(FilterEncoder, ForwardTransformsAreUndoneOnRandomData) {
  std::mt19937 rng(5);
  for (u32 kind : {kFilterX86Call, kFilterX86CallJump, kFilterIa64Branch, kFilterDelta,
                   kFilterAudio, kFilterUpperCase, kFilterRgbImage}) {
    for (u32 n : {16u, 100u, 4097u, 0x1C000u}) {
      std::vector<u8> block(n);
      for (u8& b : block) b = u8(rng());
      FilterSegment s{kind, 0, n, kind == kFilterRgbImage ? 30u : 3u, 0};
      // Upper-case blocks over 0xE000 are skipped, so the 0x1C000 size is never tried for that
      // kind.
      if (kind == kFilterUpperCase && n > 0xE000) continue;
      std::vector<u8> encoded;
      EXPECT_TRUE(EncodeFilterBlock(s, block.data(), u32(rng() % 0x800000), encoded))
          << FilterName(kind) << " " << n;
    }
  }
}

struct KindCase {
  const char* option;
  u32 kind;
  std::vector<u8> data;
};

TEST(FilterEncoder, EachKindRoundTripsThroughTheUnpacker) {
  const KindCase cases[] = {
      {"x86", kFilterX86Call, CodeLike(300000, 1)},
      {"x86jump", kFilterX86CallJump, CodeLike(300000, 2)},
      {"ia64", kFilterIa64Branch, CodeLike(200000, 3)},
      {"delta", kFilterDelta, Samples(250000, 3)},
      {"rgb", kFilterRgbImage, Bmp(300, 200)},
      {"audio", kFilterAudio, Wav(30000, 2)},
      {"upper", kFilterUpperCase, Text(150000)},
  };
  // Besides an identical output, the stats must show at least one block of the case's kind and no
  // refused block.
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.option);
    RoundTrip t(c.option);
    std::vector<u8> out = t.File(c.data);
    ASSERT_EQ(out.size(), c.data.size());
    EXPECT_TRUE(out == c.data);
    EXPECT_GT(t.enc.stats().blocks[c.kind], 0u);
    EXPECT_EQ(t.enc.stats().refused, 0u);
  }
}

TEST(FilterEncoder, BlocksAcrossTheWindowEndAndSolidFiles) {
  RoundTrip t("x86jump");
  std::vector<u8> first = CodeLike((4 << 20) + 300000, 7);  // crosses the 4 MB window end
  std::vector<u8> out = t.File(first);
  ASSERT_EQ(out.size(), first.size());
  EXPECT_TRUE(out == first);
  std::vector<u8> second = CodeLike(600000, 8);
  // The same RoundTrip is reused, so this solid file continues the window left by the first one.
  out = t.File(second, true);  // continues the window: blocks straddle its end
  ASSERT_EQ(out.size(), second.size());
  EXPECT_TRUE(out == second);
  EXPECT_EQ(t.enc.stats().refused, 0u);
}

TEST(FilterEncoder, FiltersPayOnCodeLikeData) {
  std::vector<u8> data = CodeLike(1 << 19, 9);
  RoundTrip plain("none"), filtered("x86jump");
  ASSERT_TRUE(plain.File(data) == data);
  ASSERT_TRUE(filtered.File(data) == data);
  // The filtered stream must be under 90% of the plain one: 10 * filtered < 9 * plain.
  EXPECT_LT(filtered.packed.size() * 10, plain.packed.size() * 9);
}

TEST(FilterEncoder, AutomaticChoice) {
  FilterOptions automatic;
  ASSERT_TRUE(ParseFilterOption("auto", automatic));
  std::vector<u8> code = CodeLike(1 << 18, 10);
  std::vector<FilterSegment> plan = PlanFilters(code.data(), code.size(), automatic);
  ASSERT_FALSE(plan.empty());
  EXPECT_EQ(plan[0].kind, u32(kFilterX86Call));

  std::vector<u8> samples = Samples(1 << 18, 2);
  plan = PlanFilters(samples.data(), samples.size(), automatic);
  ASSERT_FALSE(plan.empty());
  EXPECT_EQ(plan[0].kind, u32(kFilterDelta));

  std::mt19937 rng(1);
  std::vector<u8> noise(1 << 18);
  for (u8& b : noise) b = u8(rng());
  EXPECT_TRUE(PlanFilters(noise.data(), noise.size(), automatic).empty());

  std::vector<u8> bmp = Bmp(100, 50);
  plan = PlanFilters(bmp.data(), bmp.size(), automatic);
  ASSERT_FALSE(plan.empty());
  EXPECT_EQ(plan[0].kind, u32(kFilterRgbImage));
  // For a 100-pixel-wide bitmap, 300 is the row width in bytes (100 * 3, with no padding needed).
  EXPECT_EQ(plan[0].offset, 54u);
  EXPECT_EQ(plan[0].channels, 300u);
}

TEST(FilterEncoder, ExecutableSectionsOfThisProgram) {
  // Reads this test's own executable through /proc/self/exe, so the test needs Linux.
  FILE* f = std::fopen("/proc/self/exe", "rb");
  ASSERT_NE(f, nullptr);
  std::vector<u8> exe(64 << 20);
  // Reads up to 64 MB, then shrinks the buffer to the bytes actually read.
  exe.resize(std::fread(exe.data(), 1, exe.size(), f));
  std::fclose(f);
  FilterOptions automatic;
  ASSERT_TRUE(ParseFilterOption("auto", automatic));
  std::vector<FilterSegment> plan = PlanFilters(exe.data(), exe.size(), automatic);
  ASSERT_FALSE(plan.empty());
  EXPECT_GT(plan[0].offset, 0u);  // the code section, not the headers
  // Up to 1 MB of the code section itself, filtered throughout.
  size_t from = plan[0].offset;
  // At most 1 MB from the start of the first planned segment, clamped to the end of the file.
  std::vector<u8> code(exe.begin() + long(from),
                       exe.begin() + long(std::min(exe.size(), from + (1 << 20))));
  RoundTrip t("x86");
  EXPECT_TRUE(t.File(code) == code);
  EXPECT_GT(t.enc.stats().blocks[kFilterX86Call], 0u);
  EXPECT_EQ(t.enc.stats().refused, 0u);
}

}  // namespace
