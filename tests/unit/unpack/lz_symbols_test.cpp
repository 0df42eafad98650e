// The main-table symbols of an LZ block, each on a stream built field by field.
#include <gtest/gtest.h>

#include <vector>

#include "lz_stream_writer.h"
#include "unpack/lz_tables.h"
#include "unpack_test_util.h"

namespace {

using lztest::Decoder;
using lztest::FlatTables;
using lztest::StreamWriter;

std::vector<u8> Text(const char* s) { return std::vector<u8>(s, s + strlen(s)); }

// A writer with flat tables and the given literals already written.
StreamWriter Start(const std::vector<u8>& literals = {}) {
  StreamWriter w;
  w.Tables(FlatTables());
  for (u8 b : literals) w.Literal(b);
  return w;
}

TEST(LzSymbols, LiteralsAndEndOfFile) {
  StreamWriter w = Start(Text("hello, world"));
  w.EndOfFile(false);
  EXPECT_EQ(lztest::DecodeOnce(w.Finish()), Text("hello, world"));
}

TEST(LzSymbols, EveryLiteralValue) {
  StreamWriter w = Start();
  for (u32 b = 0; b < 256; b++) w.Literal(u8(b));
  w.EndOfFile(false);
  EXPECT_EQ(lztest::DecodeOnce(w.Finish()), w.out);
}

TEST(LzSymbols, MatchAtDistanceOneRepeatsTheLastByte) {
  StreamWriter w = Start(Text("ab"));
  w.LongMatch(10, 1);
  w.EndOfFile(false);
  EXPECT_EQ(lztest::DecodeOnce(w.Finish()), Text("abbbbbbbbbbb"));
}

TEST(LzSymbols, OverlappingMatchRepeatsAPattern) {
  StreamWriter w = Start(Text("xyz"));
  w.LongMatch(8, 3);
  w.LongMatch(20, 5);  // distance 5 < 8 of the copy below: overlap that does not divide evenly
  w.EndOfFile(false);
  auto out = lztest::DecodeOnce(w.Finish());
  EXPECT_EQ(out, Text("xyzxyzxyzxy" "xyzxyxyzxyxyzxyxyzxy"));
  EXPECT_EQ(out, w.out);
}

TEST(LzSymbols, RepeatLastMatchBeforeAnyMatchDoesNothing) {
  StreamWriter w = Start(Text("q"));
  w.RepeatLast();
  w.Literal('r');
  w.LongMatch(4, 2);
  w.RepeatLast();  // 4 bytes at distance 2 again
  w.EndOfFile(false);
  EXPECT_EQ(lztest::DecodeOnce(w.Finish()), Text("qrqrqrqrqr"));
}

// Symbols 259-262 take distance k and move it to the front; the entries above k stay.
TEST(LzSymbols, RepeatDistanceRotation) {
  for (u32 k = 0; k < 4; k++) {
    StreamWriter w = Start();
    for (u32 i = 0; i < 64; i++) w.Literal(u8(i * 37 + 1));
    // Distances pushed in the order e, c, b, a: RecentDistances = a, b, c, e.
    const u32 a = 10, b = 20, c = 30, e = 40;
    for (u32 d : {e, c, b, a}) w.LongMatch(3, d);
    w.RepeatMatch(k, 5);
    w.EndOfFile(false);
    Decoder dec;
    auto out = dec.File(w.Finish());
    EXPECT_EQ(out, w.out) << "k " << k;
    const u32 before[4] = {a, b, c, e};
    u32 want[4] = {a, b, c, e};
    for (u32 j = k; j > 0; j--) want[j] = want[j - 1];
    want[0] = before[k];
    for (u32 j = 0; j < 4; j++) EXPECT_EQ(dec.unpacker->RecentDistances[j], want[j]) << k << j;
    EXPECT_EQ(dec.unpacker->LastDistance, before[k]);
    EXPECT_EQ(dec.unpacker->LastLength, 5u);
  }
  // The case spelled out: a, b, c, e with symbol 261 yields c and leaves c, a, b, e.
  StreamWriter w = Start(Text("0123456789abcdefghijklmnopqrstuvwxyzABCDEF"));
  for (u32 d : {40u, 30u, 20u, 10u}) w.LongMatch(3, d);
  w.RepeatMatch(2, 2);
  w.EndOfFile(false);
  Decoder dec;
  auto out = dec.File(w.Finish());
  ASSERT_EQ(out.size(), w.out.size());
  EXPECT_EQ(out[out.size() - 2], out[out.size() - 2 - 30]);
  EXPECT_EQ((std::vector<u32>(dec.unpacker->RecentDistances, dec.unpacker->RecentDistances + 4)),
            (std::vector<u32>{30, 10, 20, 40}));
}

TEST(LzSymbols, RepeatLengthsCoverAllSlots) {
  StreamWriter w = Start(Text("abcdefgh"));
  w.LongMatch(3, 8);
  for (u32 length : {2u, 3u, 9u, 10u, 11u, 17u, 33u, 100u, 225u, 257u}) w.RepeatMatch(0, length);
  w.EndOfFile(false);
  EXPECT_EQ(lztest::DecodeOnce(w.Finish()), w.out);
}

TEST(LzSymbols, ShortMatchesPushTheirDistance) {
  StreamWriter w = Start();
  for (u32 i = 0; i < 300; i++) w.Literal(u8(i * 13 + 7));
  for (u32 d : {1u, 4u, 5u, 8u, 9u, 16u, 17u, 32u, 33u, 64u, 65u, 128u, 129u, 192u, 193u, 256u})
    w.ShortMatch(d);
  w.RepeatMatch(3, 4);  // recent: 256, 193, 192, 129; takes 129
  w.EndOfFile(false);
  Decoder dec;
  EXPECT_EQ(dec.File(w.Finish()), w.out);
  EXPECT_EQ(dec.unpacker->RecentDistances[0], 129u);
  EXPECT_EQ(dec.unpacker->RecentDistances[1], 256u);
  EXPECT_EQ(dec.unpacker->RecentDistances[3], 192u);
}

// Long matches get one more byte from distance 2000h on and another from 40000h on; the
// repeat and short symbols never do.
TEST(LzSymbols, LongDistanceLengthBonus) {
  struct Case {
    u32 distance;
    u32 bonus;
  };
  for (Case c : {Case{8191, 0}, Case{8192, 1}, Case{262143, 1}, Case{262144, 2}}) {
    StreamWriter w = Start();
    for (u32 i = 0; i < c.distance + 16; i++) w.Literal(u8(i * 7 + (i >> 9)));
    size_t before = w.out.size();
    w.LongMatch(3 + c.bonus, c.distance);  // slot 0 of the length: 3 before the bonus
    w.RepeatMatch(0, 2);                   // same distance, no bonus
    w.EndOfFile(false);
    auto out = lztest::DecodeOnce(w.Finish());
    ASSERT_EQ(out.size(), before + 3 + c.bonus + 2) << c.distance;
    EXPECT_EQ(out, w.out) << c.distance;
  }
}

// Every distance slot, with extra bits at both ends of their range.
TEST(LzSymbols, AllDistanceSlots) {
  StreamWriter w = Start();
  const u32 size = 0x400000 - 100;
  for (u32 i = 0; i < 512; i++) w.Literal(u8(i * 151 + 3));
  while (w.out.size() < size) w.LongMatch(200, 509), w.RepeatMatch(0, 257);
  for (u32 k = 0; k < 60; k++) {
    u32 base = DistanceBase[k] + 1, span = 1u << DistanceExtraBits[k];
    for (u32 d : {base, base + span - 1, base + span / 2}) {
      if (d > w.out.size()) continue;
      w.LongMatch(6, d);
    }
  }
  w.EndOfFile(false);
  auto out = lztest::DecodeOnce(w.Finish());
  ASSERT_EQ(out.size(), w.out.size());
  EXPECT_TRUE(out == w.out);
}

// Slots 10 and 11 have 4 extra bits, all of them the low-distance symbol: no high bits.
TEST(LzSymbols, SlotsTenAndElevenReadOnlyTheLowSymbol) {
  StreamWriter w = Start();
  for (u32 i = 0; i < 100; i++) w.Literal(u8(i));
  w.Main(271);  // length 3
  w.Dist(10);
  w.Low(7);  // distance 32 + 1 + 7
  w.Main(271);
  w.Dist(11);
  w.Low(0);  // distance 48 + 1
  w.EndOfFile(false);
  Decoder dec;
  auto out = dec.File(w.Finish());
  ASSERT_EQ(out.size(), 106u);
  EXPECT_EQ(out[100], 100 - 40);
  EXPECT_EQ(out[103], 103 - 49);
  EXPECT_EQ(dec.unpacker->RecentDistances[0], 49u);
  EXPECT_EQ(dec.unpacker->RecentDistances[1], 40u);
}

// Low-distance symbol 16 stands for the last low value in this and the next 15 distances of
// slots above 9; the 17th reads a low symbol again.
TEST(LzSymbols, LowDistanceRepeatSymbol) {
  StreamWriter w = Start();
  for (u32 i = 0; i < 5000; i++) w.Literal(u8(i * 31 + (i >> 7)));
  w.LongMatch(3, 1000 + 5);  // slot > 9 with low bits: sets the last low value
  u32 low = (1000 + 5 - 1 - DistanceBase[23]) & 15;
  ASSERT_EQ(w.lastLow, low);
  w.LongMatch(3, 2000 + low - ((2000 - 1 - DistanceBase[25]) & 15), true);  // sends 16
  ASSERT_EQ(w.lowRepeat, 15u);
  for (u32 i = 0; i < 15; i++) {
    u32 d = 300 + 64 * i;
    d += (low - ((d - 1) & 15)) & 15;  // the low bits are the repeated ones (slot bases are /16)
    w.LongMatch(4, d);                 // no low symbol written
    w.ShortMatch(3);                   // other matches do not count
  }
  ASSERT_EQ(w.lowRepeat, 0u);
  w.LongMatch(5, 777);  // reads a low symbol again
  w.EndOfFile(false);
  Decoder dec;
  auto out = dec.File(w.Finish());
  EXPECT_EQ(out, w.out);
  EXPECT_EQ(dec.unpacker->RecentDistances[0], 777u);
  EXPECT_EQ(dec.unpacker->LowDistanceRepeat, 0);
}

TEST(LzSymbols, NewTablesInsideAFile) {
  StreamWriter w = Start(Text("first "));
  w.LongMatch(4, 6);
  auto t = FlatTables();
  // Different code lengths: literals 'a'..'z' short, everything else long.
  for (u32 i = 0; i < 299; i++) t.main()[i] = 10;
  for (u32 c = 'a'; c <= 'z'; c++) t.main()[c] = 5;
  t.main()[256] = 5;
  t.main()[271] = 6;
  w.NewTables(t, /*delta=*/true);
  for (char c : std::string("second")) w.Literal(u8(c));
  w.LongMatch(3, 6);
  w.EndOfFile(false);
  Decoder dec;
  EXPECT_EQ(dec.File(w.Finish()), w.out);
  EXPECT_EQ(dec.unpacker->PreviousLengths[u8('a')], 5);
  EXPECT_EQ(dec.unpacker->PreviousLengths[300], 6);
}

// Data after the end-of-file code is not decoded.
TEST(LzSymbols, EndOfFileStopsReading) {
  StreamWriter w = Start(Text("done"));
  w.EndOfFile(false);
  for (int i = 0; i < 100; i++) w.Literal('x');
  EXPECT_EQ(lztest::DecodeOnce(w.Finish()), Text("done"));
}

// A filter record that any decoder must refuse (filter number 5 when none is defined) ends
// the file after writing what came before it. So does a PPM block header without the
// reset bit before any PPM model exists.
TEST(LzSymbols, RefusedFilterRecordEndsTheFile) {
  StreamWriter w = Start(Text("before"));
  w.Main(257);
  w.bits.Put(0x80, 8);  // flags: a filter number follows; record length 1
  w.bits.Put(0x14, 8);  // the number 5 in the 4-bit form: 00 0101 00
  w.Literal('!');
  w.EndOfFile(false);
  EXPECT_EQ(lztest::DecodeOnce(w.Finish()), Text("before"));
}

TEST(LzSymbols, PpmBlockWithoutModelEndsTheFile) {
  StreamWriter w = Start(Text("lz part"));
  w.Main(256);
  w.bits.Put(1, 1);  // new tables follow
  w.bits.AlignToByte();
  w.bits.Put(0x80, 8);  // PPM block, no reset bit
  w.bits.Put(0, 32);
  Decoder dec;
  EXPECT_EQ(dec.File(w.Finish()), Text("lz part"));
}

TEST(LzSymbols, OtherMethodsProduceNothing) {
  StreamWriter w = Start(Text("data"));
  w.EndOfFile(false);
  for (u32 method : {15u, 20u, 26u, 0u, 30u}) {
    Decoder dec;
    EXPECT_TRUE(dec.File(w.Finish(), false, -1, 1 << 30, method).empty()) << method;
    EXPECT_TRUE(dec.channel.requests.empty()) << method;
  }
  Decoder dec;
  EXPECT_EQ(dec.File(w.Finish(), false, -1, 1 << 30, 36), Text("data"));
}

}  // namespace
