// Damaged and hostile input: truncation, flipped bits, garbage, read errors and odd code-length
// sets. Decoding must end by itself, stay inside its buffers (the asan build checks that) and
// produce output only from what it could decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "lz_stream_writer.h"
#include "unpack_test_util.h"

namespace {

using lztest::Decoder;
using lztest::FlatTables;
using lztest::StreamWriter;
using lztest::TableSet;

StreamWriter SampleStream(size_t size) {
  StreamWriter w;
  w.Tables(FlatTables());
  u32 x = 7;
  while (w.out.size() < size) {
    x = x * 1103515245 + 12345;
    if (w.out.size() < 200 || (x >> 29) == 0) {
      w.Literal(u8(x >> 16));
    } else if ((x >> 29) == 1) {
      w.RepeatMatch((x >> 8) % 4, 2 + (x >> 10) % 100);
    } else {
      w.LongMatch(3 + (x >> 10) % 200, w.FitLowRepeat(1 + (x >> 4) % 190), true);
    }
  }
  w.EndOfFile(false);
  return w;
}

// Cut at every length: the output is what the intact part says, plus at most a few symbols
// decoded from the bytes past the cut, and no more.
TEST(DamagedInput, TruncatedAtEveryLength) {
  StreamWriter w = SampleStream(20000);
  auto packed = w.Finish();
  Decoder d;
  for (size_t n = 0; n <= packed.size(); n++) {
    auto out = d.File(std::vector<u8>(packed.begin(), packed.begin() + long(n)));
    auto diff = std::mismatch(out.begin(), out.end(), w.out.begin()).first - out.begin();
    // At most 8 bytes past the cut are decoded, and no symbol yields more than 260 bytes.
    ASSERT_GE(diff + 8 * 260, long(out.size())) << n;
    if (n == packed.size()) {
      EXPECT_EQ(out, w.out);
    }
  }
}

TEST(DamagedInput, FlippedBitsAndGarbageEndTheFile) {
  StreamWriter w = SampleStream(50000);
  auto packed = w.Finish();
  std::mt19937 rng(3);
  for (int round = 0; round < 300; round++) {
    auto bad = packed;
    u32 flips = 1 + rng() % 8;
    for (u32 i = 0; i < flips; i++) bad[rng() % bad.size()] ^= u8(1u << (rng() % 8));
    if (round % 10 == 0) bad.resize(rng() % bad.size());
    Decoder d;
    auto out = d.File(bad, false, 100000, round % 3 ? 1 << 30 : 1 + int(rng() % 64));
    ASSERT_LE(out.size(), 100000u);
  }
  for (int round = 0; round < 100; round++) {
    std::vector<u8> garbage(rng() % 20000);
    for (auto& b : garbage) b = u8(rng());
    if (!garbage.empty()) garbage[0] &= 0x7F;  // an LZ block header, mostly
    Decoder d;
    auto out = d.File(garbage, round % 2 == 1, 1 << 20);
    ASSERT_LE(out.size(), size_t(1) << 20);
  }
}

TEST(DamagedInput, ReadErrorsEndTheFile) {
  StreamWriter w = SampleStream(200000);
  auto packed = w.Finish();
  {
    Decoder d;
    d.channel.failAfter = 0;
    EXPECT_TRUE(d.File(packed).empty()) << "the first refill fails: nothing is written";
  }
  for (int after : {1, 2, 5, 20}) {
    Decoder d;
    d.channel.failAfter = after;
    auto out = d.File(packed, false, -1, 100);
    EXPECT_LT(out.size(), w.out.size()) << after;
    auto diff = std::mismatch(out.begin(), out.end(), w.out.begin()).first - out.begin();
    EXPECT_GE(diff + 8 * 260, long(out.size())) << after;
  }
}

TEST(DamagedInput, EmptyInputWritesNothing) {
  for (bool solid : {false, true}) {
    Decoder d;
    EXPECT_TRUE(d.File({}, solid).empty());
    EXPECT_TRUE(d.channel.writes.empty());
  }
}

// A stream whose tables are over-subscribed or incomplete decodes whatever the formulas give
// and ends when the input does.
TEST(DamagedInput, OddCodeLengthSetsDecodeAndEnd) {
  struct Case {
    const char* name;
    u8 main, dist, low, rep;
  };
  for (Case c : {Case{"all_one_bit", 1, 1, 1, 1}, Case{"all_absent", 0, 0, 0, 0},
                 Case{"main_two_bits", 2, 3, 4, 2}, Case{"long_codes", 15, 15, 15, 15}}) {
    TableSet t;
    for (u32 i = 0; i < 299; i++) t.main()[i] = c.main;
    for (u32 i = 0; i < 60; i++) t.dist()[i] = c.dist;
    for (u32 i = 0; i < 17; i++) t.low()[i] = c.low;
    for (u32 i = 0; i < 28; i++) t.rep()[i] = c.rep;
    StreamWriter w;
    w.Tables(t);
    std::mt19937 rng(1);
    for (int i = 0; i < 5000; i++) w.bits.Put(rng() & 0xFF, 8);
    Decoder d;
    auto out = d.File(w.Finish(), false, 1 << 22);
    EXPECT_LE(out.size(), size_t(1) << 22) << c.name;
    EXPECT_TRUE(d.unpacker->TablesValid) << c.name;
  }
}

// Every code absent: each symbol is literal 0 and takes 15 bits.
TEST(DamagedInput, AbsentMainCodesGiveZeroLiteralsOf15Bits) {
  TableSet t = FlatTables();
  for (u32 i = 0; i < 299; i++) t.main()[i] = 0;
  StreamWriter w;
  w.Tables(t);
  size_t header = w.bits.BitCount();
  for (int i = 0; i < 15 * 100; i++) w.bits.Put(1, 1);
  auto packed = w.Finish();
  Decoder d;
  auto out = d.File(packed);
  // Decoding goes on while the read position is inside the data, a little past the 100.
  ASSERT_GE(out.size(), 100u);
  EXPECT_LE(out.size(), 100u + (8 * 8) / 15 + 1);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](u8 b) { return b == 0; }));
  (void)header;
}

}  // namespace
