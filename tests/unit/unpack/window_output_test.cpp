// The window and its output: wrap-around at 4 MB, when output is written, and clipping at
// OutputLimit.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "lz_stream_writer.h"
#include "unpack_test_util.h"

namespace {

using lztest::Decoder;
using lztest::FlatTables;
using lztest::StreamWriter;

constexpr u32 kWindow = 0x400000;

// Writes varied data until the model output reaches `size` bytes, mostly as matches.
void FillTo(StreamWriter& w, size_t size) {
  u32 x = 12345;
  while (w.out.size() < 300) {
    x = x * 1103515245 + 12345;
    w.Literal(u8(x >> 16));
  }
  while (w.out.size() < size) {
    size_t left = size - w.out.size();
    x = x * 1103515245 + 12345;
    if (left < 10) {
      w.Literal(u8(x >> 16));
    } else if ((x >> 12) % 4 == 0) {
      w.Literal(u8(x >> 20));
    } else {
      u32 length = 3 + (x >> 8) % (left < 255 ? u32(left) - 3 : 250);
      w.LongMatch(length, 1 + (x >> 16) % 290);
    }
  }
}

TEST(WindowOutput, ShortFileIsWrittenByTheFinalFlushInOnePiece) {
  StreamWriter w;
  w.Tables(FlatTables());
  FillTo(w, 100000);
  w.EndOfFile(false);
  Decoder d;
  EXPECT_EQ(d.File(w.Finish()), w.out);
  EXPECT_EQ(d.channel.writes, std::vector<size_t>{100000});
}

// A literal at index 3FFFFFh is followed by index 0; matches cross the window end both as
// destination and as source; distance 400000h reads the byte about to be overwritten.
TEST(WindowOutput, WrapAroundTheWindowEnd) {
  StreamWriter w;
  w.Tables(FlatTables());
  FillTo(w, kWindow - 1);
  w.Literal('L');  // index 3FFFFFh
  w.Literal('M');  // index 0
  FillTo(w, kWindow + 1000);
  w.LongMatch(250, 2000);  // source crosses the end
  FillTo(w, 2 * kWindow - 100);
  w.LongMatch(250, 300);  // destination crosses the end
  w.LongMatch(100, kWindow);
  w.LongMatch(20, kWindow - 1);
  w.RepeatMatch(1, 30);  // distance 400000h again
  w.EndOfFile(false);
  Decoder d;
  auto out = d.File(w.Finish());
  ASSERT_EQ(out.size(), w.out.size());
  EXPECT_EQ(out[kWindow - 1], 'L');
  EXPECT_EQ(out[kWindow], 'M');
  EXPECT_TRUE(out == w.out);
  for (size_t n : d.channel.writes) EXPECT_LE(n, kWindow);
}

// A match changes no byte after its end: those bytes are still the source of matches from
// 400000h back. Short and odd lengths, at every distance class, also right at the window end.
TEST(WindowOutput, MatchesLeaveTheBytesAfterThemAlone) {
  StreamWriter w;
  w.Tables(FlatTables());
  FillTo(w, kWindow + 5000);
  w.LongMatch(3, 9);  // a recent distance of 9 for the repeat symbols below
  for (u32 length = 2; length <= 20; length++) {
    for (u32 far : {0u, 1u}) {
      if (far) {
        w.LongMatch(std::max(length, 5u), kWindow - 7);  // bonus 2: length >= 5
      } else {
        w.RepeatMatch(1, length);  // distance 9, or 1 after the distance-1 matches
      }
      w.LongMatch(7, kWindow);  // reads the bytes right after the match
      w.LongMatch(3 + length % 3, 1);
    }
  }
  FillTo(w, 2 * kWindow - 12);
  for (u32 i = 0; i < 30; i++) {  // across the window end, a few bytes at a time
    w.RepeatMatch(2, 2 + i % 6);
    w.LongMatch(5, kWindow);
  }
  w.EndOfFile(false);
  Decoder d;
  auto out = d.File(w.Finish());
  ASSERT_EQ(out.size(), w.out.size());
  EXPECT_TRUE(out == w.out);
}

// The input arrives in pieces of every size from 1 byte: refills at every position of the
// bit stream give the same output.
TEST(WindowOutput, SmallReadsGiveTheSameOutput) {
  StreamWriter w;
  w.Tables(FlatTables());
  FillTo(w, 300000);
  w.EndOfFile(false);
  auto packed = w.Finish();
  for (int maxRead : {1, 3, 16, 17, 100, 4097}) {
    Decoder d;
    EXPECT_TRUE(d.File(packed, false, -1, maxRead) == w.out) << maxRead;
  }
}

TEST(WindowOutput, OutputLimitZeroWritesNothing) {
  StreamWriter w;
  w.Tables(FlatTables());
  FillTo(w, 5000);
  w.EndOfFile(false);
  Decoder d;
  EXPECT_TRUE(d.File(w.Finish(), false, 0).empty());
  EXPECT_TRUE(d.channel.writes.empty());
  EXPECT_EQ(d.unpacker->OutputCount, 0) << "nothing written, nothing counted";
}

TEST(WindowOutput, OutputIsClippedAtTheLimitButCounted) {
  StreamWriter w;
  w.Tables(FlatTables());
  FillTo(w, 5000);
  w.EndOfFile(false);
  for (i64 limit : {1, 100, 4999, 5000, 5001}) {
    Decoder d;
    auto out = d.File(w.Finish(), false, limit);
    size_t expect = size_t(limit < 5000 ? limit : 5000);
    EXPECT_EQ(out, std::vector<u8>(w.out.begin(), w.out.begin() + long(expect))) << limit;
    EXPECT_EQ(d.unpacker->OutputCount, 5000) << limit;
  }
}

// Output longer than the limit: decoding stops after the first margin flush that passes the
// limit, long before the end of the data.
TEST(WindowOutput, DecodingStopsAfterTheFlushThatPassesTheLimit) {
  StreamWriter w;
  w.Tables(FlatTables());
  FillTo(w, 3 * kWindow);
  w.EndOfFile(false);
  Decoder d;
  auto out = d.File(w.Finish(), false, 1000);
  EXPECT_EQ(out, std::vector<u8>(w.out.begin(), w.out.begin() + 1000));
  EXPECT_GT(d.unpacker->OutputCount, kWindow - 261);
  EXPECT_LT(d.unpacker->OutputCount, kWindow);
  EXPECT_LT(d.channel.consumed(), w.Finish().size() / 2);
}

// Margin flushes: output leaves the window in large pieces, and no match overwrites bytes
// that are not written yet.
TEST(WindowOutput, MarginFlushesWriteLargePieces) {
  StreamWriter w;
  w.Tables(FlatTables());
  FillTo(w, 3 * kWindow + 12345);
  w.EndOfFile(false);
  Decoder d;
  auto out = d.File(w.Finish());
  ASSERT_EQ(out.size(), w.out.size());
  EXPECT_TRUE(out == w.out);
  ASSERT_GE(d.channel.writes.size(), 4u);
  // Each margin flush writes all but at most 260 bytes of a window's worth (in up to two pieces
  // where it wraps).
  size_t total = 0;
  for (size_t n : d.channel.writes) total += n;
  EXPECT_EQ(total, out.size());
  EXPECT_LE(d.channel.writes.size(), 8u);
}

}  // namespace

// Regression: with exactly 260 free bytes (the margin) a 260-byte match used to fill the
// window up to the unwritten output, which then looked empty: 4 MB of output were lost.
namespace {
TEST(WindowOutputMargin, MatchThatExactlyFillsTheFreeSpaceLosesNothing) {
  StreamWriter w;
  w.Tables(FlatTables());
  FillTo(w, kWindow - 260);
  w.LongMatch(260, 0x40005);
  w.Literal('E');
  w.EndOfFile(false);
  Decoder d;
  auto out = d.File(w.Finish());
  ASSERT_EQ(out.size(), w.out.size());
  EXPECT_TRUE(out == w.out);
}
}  // namespace
