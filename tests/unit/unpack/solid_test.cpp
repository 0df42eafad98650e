// Solid files: one Unpacker decodes a sequence of files, each continuing the window, the
// distances and (unless the end-of-file code said otherwise) the tables of the one before.
#include <gtest/gtest.h>

#include <vector>

#include "lz_stream_writer.h"
#include "unpack_test_util.h"

namespace {

using lztest::Decoder;
using lztest::FlatTables;
using lztest::StreamWriter;

std::vector<u8> Slice(const std::vector<u8>& v, size_t from) {
  return std::vector<u8>(v.begin() + long(from), v.end());
}

TEST(Solid, NextFileContinuesWindowDistancesAndTables) {
  StreamWriter w;
  w.Tables(FlatTables());
  for (char c : std::string("solid archives share one window")) w.Literal(u8(c));
  w.LongMatch(5, 12);
  w.EndOfFile(false);  // the next file keeps the tables
  auto first = w.NextFile();
  size_t split = w.out.size();

  w.LongMatch(9, 20);      // reaches into the first file
  w.RepeatMatch(1, 4);     // distance 12 from the first file
  w.RepeatLast();          // repeats the match just made
  w.Literal('!');
  w.EndOfFile(false);
  auto second = w.NextFile();

  Decoder d;
  EXPECT_EQ(d.File(first), std::vector<u8>(w.out.begin(), w.out.begin() + long(split)));
  EXPECT_EQ(d.File(second, /*solid=*/true), Slice(w.out, split));
  EXPECT_EQ(d.unpacker->OutputCount, i64(w.out.size() - split));
}

// A file that ends in the middle of a low-distance repeat continues it in the next file.
TEST(Solid, LowDistanceRepeatCarriesOver) {
  StreamWriter w;
  w.Tables(FlatTables());
  for (u32 i = 0; i < 3000; i++) w.Literal(u8(i * 7 + (i >> 5)));
  w.LongMatch(3, 1005);
  u32 low = w.lastLow;
  auto distanceWithLow = [&](u32 d) { return d + ((low - ((d - 1) & 15)) & 15); };
  w.LongMatch(3, distanceWithLow(1500), true);
  ASSERT_EQ(w.lowRepeat, 15u);
  for (int i = 0; i < 5; i++) w.LongMatch(3, distanceWithLow(400 + 100 * u32(i)));
  w.EndOfFile(false);
  auto first = w.NextFile();
  size_t split = w.out.size();
  for (int i = 0; i < 10; i++) w.LongMatch(4, distanceWithLow(700 + 50 * u32(i)));
  ASSERT_EQ(w.lowRepeat, 0u);
  w.LongMatch(3, 2222);
  w.EndOfFile(false);
  auto second = w.NextFile();

  Decoder d;
  d.File(first);
  EXPECT_EQ(d.unpacker->LowDistanceRepeat, 10);
  EXPECT_EQ(d.File(second, true), Slice(w.out, split));
}

// The end-of-file code with bit 14 set makes the next solid file start with its own tables;
// without it the next file starts with symbols at once.
TEST(Solid, EndOfFileSaysWhetherTablesFollow) {
  for (bool newTables : {false, true}) {
    StreamWriter w;
    w.Tables(FlatTables());
    for (char c : std::string("first file")) w.Literal(u8(c));
    w.EndOfFile(newTables);
    auto first = w.NextFile();
    size_t split = w.out.size();
    if (newTables) {
      auto t = FlatTables();
      for (u32 c = 'a'; c <= 'z'; c++) t.main()[c] = 8;  // different codes than before
      t.main()[0] = t.main()[1] = 10;
      w.Tables(t);
    }
    for (char c : std::string("second file")) w.Literal(u8(c));
    w.LongMatch(4, 11);
    w.EndOfFile(false);
    auto second = w.NextFile();

    Decoder d;
    d.File(first);
    EXPECT_EQ(d.unpacker->TablesValid, !newTables);
    EXPECT_EQ(d.File(second, true), Slice(w.out, split)) << newTables;
  }
}

// A non-solid file resets distances and tables but leaves the window's bytes alone.
TEST(Solid, NonSolidFileStartsOver) {
  StreamWriter w;
  w.Tables(FlatTables());
  for (char c : std::string("abcdefgh")) w.Literal(u8(c));
  w.LongMatch(6, 8);
  w.EndOfFile(false);
  auto first = w.NextFile();

  StreamWriter w2;
  w2.Tables(FlatTables());
  w2.RepeatLast();  // nothing: LastLength is 0 again
  w2.Literal('z');
  w2.EndOfFile(false);

  Decoder d;
  d.File(first);
  EXPECT_EQ(d.unpacker->LastLength, 6u);
  EXPECT_EQ(d.File(w2.Finish(), false), std::vector<u8>{'z'});
  EXPECT_EQ(d.unpacker->RecentDistances[0], 0u);
  EXPECT_EQ(d.unpacker->WindowPos, 1u);
  EXPECT_EQ(d.unpacker->Window[0], 'z');
  EXPECT_EQ(d.unpacker->Window[1], 'b') << "the window is not cleared";
}

// Many small solid files whose data wraps the window several times.
TEST(Solid, ManyFilesAcrossWindowWraps) {
  StreamWriter w;
  w.Tables(FlatTables());
  std::vector<std::vector<u8>> packed;
  std::vector<size_t> ends;
  u32 x = 99;
  while (w.out.size() < 9u * 0x100000) {
    size_t target = w.out.size() + 1 + (x >> 8) % 400000;
    while (w.out.size() < target) {
      x = x * 69069 + 1;
      if (w.out.size() < 300 || (x >> 28) == 0)
        w.Literal(u8(x >> 13));
      else if ((x >> 27) == 1 && w.out.size() > 0x400000)
        w.LongMatch(200 + (x >> 10) % 50, 0x400000 - (x >> 9) % 1000);
      else
        w.LongMatch(3 + (x >> 10) % 250, 1 + (x >> 4) % 290);
    }
    bool tables = (x >> 7) % 3 == 0;
    w.EndOfFile(tables);
    packed.push_back(w.NextFile());
    ends.push_back(w.out.size());
    if (tables) w.Tables(FlatTables(), (x >> 5) % 2 == 0);
  }
  Decoder d;
  std::vector<u8> all;
  for (size_t i = 0; i < packed.size(); i++) {
    auto out = d.File(packed[i], i > 0, -1, i % 2 ? 1000 : 1 << 30);
    ASSERT_EQ(out.size(), ends[i] - (i ? ends[i - 1] : 0)) << "file " << i;
    all.insert(all.end(), out.begin(), out.end());
  }
  EXPECT_TRUE(all == w.out);
}

}  // namespace
