// Reading the header of an LZ block: the code-length code, the 404 lengths with deltas and
// run codes, and the failures that end the file.
#include <gtest/gtest.h>

#include <vector>

#include "lz_stream_writer.h"
#include "unpack_test_util.h"

namespace {

using lztest::Decoder;
using lztest::FlatTables;
using lztest::LengthCode;
using lztest::StreamWriter;
using lztest::TableSet;

// Checks that the decoder holds exactly `t` by decoding one use of many symbols of it.
void WriteSample(StreamWriter& w) {
  for (u32 b : {0u, 1u, 97u, 200u, 255u}) w.Literal(u8(b));
  w.LongMatch(7, 3);
  w.ShortMatch(2);
  w.RepeatMatch(1, 4);
}

std::vector<u8> Lengths(const Decoder& d) {
  return std::vector<u8>(d.unpacker->PreviousLengths, d.unpacker->PreviousLengths + 404);
}

TEST(CodeTables, RunCodesAndZeroRuns) {
  TableSet t = FlatTables();
  for (u32 i = 20; i < 256; i++) t.main()[i] = 0;     // a long zero run (19, several times)
  for (u32 i = 10; i < 15; i++) t.main()[i] = 0;      // a short one (18)
  for (u32 i = 0; i < 5; i++) t.dist()[40 + i] = 7;   // a short repeat (16)
  for (u32 i = 45; i < 60; i++) t.dist()[i] = 0;
  for (u32 i = 0; i < 40; i++) t.dist()[i] = 8;       // a long repeat (17)
  t.dist()[0] = t.dist()[1] = 6;
  StreamWriter w;
  w.Tables(t, false, /*runs=*/true);
  auto list = w.LengthList(t, false, true);
  for (u32 code : {16u, 17u, 18u, 19u})
    EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](auto& c) { return c.symbol == code; }))
        << "the list uses code " << code;
  for (u32 b : {0u, 5u, 15u, 16u, 19u, 3u}) w.Literal(u8(b));
  w.LongMatch(5, 2);
  w.EndOfFile(false);
  Decoder d;
  EXPECT_EQ(d.File(w.Finish()), w.out);
  EXPECT_EQ(Lengths(d), std::vector<u8>(t.len.begin(), t.len.end()));
}

// A run that would pass entry 403 stops there; the rest of its count is ignored and the next
// field follows the run's count bits.
TEST(CodeTables, RunPastTheLastEntryStops) {
  for (u32 code : {16u, 17u, 18u, 19u}) {
    TableSet t = FlatTables();
    StreamWriter w;
    w.BlockHeader(false);
    u8 cl[20];
    for (auto& c : cl) c = 5;
    w.CodeLengthLengths(cl);
    for (u32 i = 0; i < 402; i++) w.LengthCodeSymbol({t.len[i]});
    w.LengthCodeSymbol({code, code & 1 ? 127u : 7u});  // 138 or 10 more entries, 2 fit
    if (code >= 18) t.len[402] = t.len[403] = 0;
    w.Adopt(t);
    WriteSample(w);
    w.EndOfFile(false);
    Decoder d;
    EXPECT_EQ(d.File(w.Finish()), w.out) << code;
    EXPECT_EQ(Lengths(d), std::vector<u8>(t.len.begin(), t.len.end())) << code;
  }
}

// With bit 14 set the lengths are deltas (mod 16) against the previous set: delta 0 keeps a
// length. With it clear they are absolute even when a previous set exists.
TEST(CodeTables, DeltaAgainstThePreviousSet) {
  TableSet first = FlatTables();
  TableSet second = first;
  for (u32 i = 0; i < 299; i += 3) second.main()[i] = 10;  // 9 -> 10: delta 1
  for (u32 i = 0; i < 299; i += 7) second.main()[i] = 8;   // 9 -> 8: delta 15
  for (u32 i = 260; i < 299; i++) second.main()[i] = 10;
  TableSet third = FlatTables();

  StreamWriter w;
  w.Tables(first);
  WriteSample(w);
  w.NewTables(second, /*delta=*/true);
  WriteSample(w);
  w.NewTables(third, /*delta=*/false);
  WriteSample(w);
  w.NewTables(third, /*delta=*/true);  // all deltas 0
  WriteSample(w);
  w.EndOfFile(false);
  Decoder d;
  EXPECT_EQ(d.File(w.Finish()), w.out);
  EXPECT_EQ(Lengths(d), std::vector<u8>(third.len.begin(), third.len.end()));
}

TEST(CodeTables, DeltaWrapsModulo16) {
  TableSet first = FlatTables();
  StreamWriter w;
  w.Tables(first);
  w.Literal('a');
  w.Main(256);
  w.bits.Put(1, 1);
  w.BlockHeader(true);
  u8 cl[20];
  for (auto& c : cl) c = 5;
  w.CodeLengthLengths(cl);
  // Main lengths 9 + 8 = 17 -> 1 for symbol 'b', 9 + 7 = 16 -> 0 for symbol 'c' (absent).
  TableSet second = first;
  for (u32 i = 0; i < 404; i++) {
    u32 delta = i == 'b' ? 8 : i == 'c' ? 7 : 0;
    w.LengthCodeSymbol({delta});
  }
  second.main()['b'] = 1;
  second.main()['c'] = 0;
  w.Adopt(second);
  w.Literal('b');
  w.EndOfFile(false);
  Decoder d;
  EXPECT_EQ(d.File(w.Finish()), (std::vector<u8>{'a', 'b'}));
  EXPECT_EQ(d.unpacker->PreviousLengths['b'], 1);
  EXPECT_EQ(d.unpacker->PreviousLengths['c'], 0);
}

// The code-length code: length 15 in its escape form, runs of absent codes, and a run that
// starts at entry 18 and ends the list.
TEST(CodeTables, CodeLengthCodeForms) {
  struct Case {
    const char* name;
    u8 cl[20];
    bool zeroRuns;
  };
  const Case cases[] = {
      {"escape_15", {15, 15, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 6}, false},
      {"zero_run_middle", {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 0, 0, 0, 0, 0, 4, 4, 4, 4, 4}, true},
      {"zero_run_at_18", {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 0, 0}, true},
      {"single_zero", {4, 4, 4, 0, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, true},
  };
  for (const Case& c : cases) {
    // Lengths that need only the present codes: 0..15 plain (absolute), runs only if present.
    TableSet t = FlatTables();
    for (u32 i = 290; i < 299; i++) t.main()[i] = 0;  // uses length code 0
    for (u32 i = 0; i < 404; i++) {
      if (c.cl[t.len[i]] == 0) t.len[i] = (i % 2) ? 4 : 10;
    }
    for (u32 i = 0; i < 299; i++)
      if (c.cl[t.main()[i]] == 0) t.main()[i] = 11;
    StreamWriter w;
    w.Tables(t, false, false, c.cl, c.zeroRuns);
    WriteSample(w);
    w.EndOfFile(false);
    Decoder d;
    EXPECT_EQ(d.File(w.Finish()), w.out) << c.name;
    EXPECT_EQ(Lengths(d), std::vector<u8>(t.len.begin(), t.len.end())) << c.name;
  }
}

// A zero run at entry 18 of the code-length code with a count of 15 (17 zeros) writes only
// entries 18 and 19, and the 404 lengths start right after its 8 bits.
TEST(CodeTables, ZeroRunAtEntry18StopsAtEntry19) {
  StreamWriter w;
  w.BlockHeader(false);
  u8 cl[20];
  for (u32 i = 0; i < 20; i++) cl[i] = i < 18 ? 5 : 0;
  for (u32 i = 0; i < 18; i++) w.bits.Put(5, 4);
  w.bits.Put(15, 4);
  w.bits.Put(15, 4);
  w.UseCodeLengthCode(cl);
  TableSet t = FlatTables();
  for (u32 i = 0; i < 404; i++) w.LengthCodeSymbol({t.len[i]});
  w.Adopt(t);
  WriteSample(w);
  w.EndOfFile(false);
  Decoder d;
  EXPECT_EQ(d.File(w.Finish()), w.out);
}

TEST(CodeTables, RepeatAsFirstEntryIsCorrupt) {
  for (u32 code : {16u, 17u}) {
    StreamWriter w;
    w.BlockHeader(false);
    u8 cl[20];
    for (auto& c : cl) c = 5;
    w.CodeLengthLengths(cl);
    w.LengthCodeSymbol({code, 0});
    for (u32 i = 0; i < 404; i++) w.LengthCodeSymbol({9});
    Decoder d;
    EXPECT_TRUE(d.File(w.Finish()).empty());
    EXPECT_FALSE(d.unpacker->TablesValid);
  }
}

// Lengths that run past the valid input: the tables are not rebuilt and no output is written,
// but TablesValid is set as the format says. The bits past the input come from what the buffer
// held before, which the test seeds with the rest of the stream.
TEST(CodeTables, LengthsPastTheInputKeepTheOldTables) {
  TableSet t = FlatTables();
  for (u32 i = 0; i < 11; i++) t.rep()[17 + i] = 0;  // ends with a 12-bit zero run (19)
  StreamWriter w;
  w.Tables(t, false, true);
  ASSERT_EQ(w.LengthList(t, false, true).back().symbol, 19u);
  size_t bitsUsed = w.bits.BitCount();
  auto packed = w.Finish();
  Decoder d;
  std::copy(packed.begin(), packed.end(), d.unpacker->Input.Buffer);
  packed.resize(bitsUsed / 8 - 1);  // the run starts inside the data and ends past it
  ASSERT_LE((bitsUsed - 12) / 8, packed.size());
  EXPECT_TRUE(d.File(packed).empty());
  EXPECT_TRUE(d.unpacker->TablesValid);
  EXPECT_EQ(d.unpacker->MainTable.SymbolCount, 0u) << "tables not built";
  EXPECT_EQ(d.unpacker->PreviousLengths[0], 0);
}

TEST(CodeTables, TruncatedHeaderWritesNothing) {
  StreamWriter w;
  w.Tables(FlatTables());
  WriteSample(w);
  w.EndOfFile(false);
  auto packed = w.Finish();
  size_t headerBytes = (2 + 80 + 404 * 5) / 8;
  for (size_t n = 0; n < headerBytes - 1; n += 7) {
    Decoder d;
    auto cut = std::vector<u8>(packed.begin(), packed.begin() + long(n));
    EXPECT_TRUE(d.File(cut).empty()) << n;
  }
}

}  // namespace
