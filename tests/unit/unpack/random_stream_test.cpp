// Random streams against the writer's model: random code lengths (short and long codes, runs
// and deltas in the headers), every kind of symbol, table changes inside files, solid
// sequences, and input delivered in random pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "lz_stream_writer.h"
#include "unpack/lz_tables.h"
#include "unpack_test_util.h"

namespace {

using lztest::Decoder;
using lztest::StreamWriter;
using lztest::TableSet;

// A complete prefix code for `count` symbols with lengths up to `maxLength`, grown by splitting
// random leaves, so that some codes are short and some long.
void RandomCode(std::mt19937& rng, u8* lengths, u32 count, u32 maxLength) {
  std::vector<u32> len = {1, 1};
  while (len.size() < count) {
    u32 pick = rng() % u32(len.size());
    // Prefer splitting short leaves most of the time, long ones sometimes.
    if (rng() % 3 != 0) pick = u32(std::min_element(len.begin(), len.end()) - len.begin());
    if (len[pick] >= maxLength) {
      pick = u32(std::min_element(len.begin(), len.end()) - len.begin());
      if (len[pick] >= maxLength) break;
    }
    len[pick]++;
    len.push_back(len[pick]);
  }
  std::shuffle(len.begin(), len.end(), rng);
  for (u32 i = 0; i < count; i++) lengths[i] = u8(len[i]);
}

TableSet RandomTables(std::mt19937& rng) {
  TableSet t;
  RandomCode(rng, t.main(), 299, 9 + rng() % 7);
  RandomCode(rng, t.dist(), 60, 6 + rng() % 10);
  RandomCode(rng, t.low(), 17, 5 + rng() % 11);
  RandomCode(rng, t.rep(), 28, 5 + rng() % 11);
  return t;
}

void RandomHeader(std::mt19937& rng, StreamWriter& w, bool first) {
  TableSet t = RandomTables(rng);
  u8 cl[20];
  RandomCode(rng, cl, 20, 5 + rng() % 10);
  w.Tables(t, !first && rng() % 2, rng() % 2, cl, rng() % 2);
}

// One random operation whose distances stay inside the data written so far.
void RandomOp(std::mt19937& rng, StreamWriter& w) {
  size_t have = w.out.size();
  u32 pick = rng() % 100;
  if (have < 300 || pick < 30) {
    w.Literal(u8(rng()));
  } else if (pick < 40) {
    w.ShortMatch(1 + rng() % 256);
  } else if (pick < 55) {
    u32 k = rng() % 4;
    if (w.recent[k] != 0 && w.recent[k] <= have) w.RepeatMatch(k, 2 + rng() % 256);
  } else if (pick < 60) {
    w.RepeatLast();
  } else {
    u32 maxDistance = u32(std::min<size_t>(have, 0x400000));
    u32 d;
    switch (rng() % 4) {
      case 0: d = 1 + rng() % 16; break;
      case 1: d = 1 + rng() % std::min(maxDistance, 5000u); break;
      default: d = 1 + rng() % maxDistance; break;
    }
    d = w.FitLowRepeat(d);
    u32 bonus = (d >= 0x2000) + (d >= 0x40000);
    u32 length = 3 + bonus + rng() % (256 - 3 + 1);
    if (rng() % 4 == 0) length = 3 + bonus;
    w.LongMatch(length, d, rng() % 3 == 0);
  }
}

class RandomStreams : public testing::TestWithParam<int> {};

TEST_P(RandomStreams, DecodeAsTheModelSays) {
  std::mt19937 rng(u32(GetParam()) * 7919u + 1);
  StreamWriter w;
  std::vector<std::vector<u8>> packed;
  std::vector<size_t> ends;
  bool tablesNeeded = true;
  u32 files = 1 + rng() % 4;
  bool big = GetParam() % 10 == 0;  // these wrap the window
  for (u32 f = 0; f < files; f++) {
    if (tablesNeeded) RandomHeader(rng, w, f == 0);
    u32 ops = big ? 80000 : 200 + rng() % 20000;
    for (u32 i = 0; i < ops; i++) {
      if (rng() % 3000 == 0) {
        w.Main(256);
        w.bits.Put(1, 1);
        RandomHeader(rng, w, false);
      }
      RandomOp(rng, w);
      if (testing::Test::HasFatalFailure()) return;
    }
    tablesNeeded = rng() % 2;
    w.EndOfFile(tablesNeeded);
    packed.push_back(w.NextFile());
    ends.push_back(w.out.size());
  }
  Decoder d;
  for (size_t i = 0; i < packed.size(); i++) {
    int maxRead = rng() % 2 ? 1 << 30 : 1 + int(rng() % 5000);
    auto out = d.File(packed[i], i > 0, -1, maxRead);
    size_t from = i ? ends[i - 1] : 0;
    ASSERT_EQ(out.size(), ends[i] - from) << "file " << i;
    auto first = std::mismatch(out.begin(), out.end(), w.out.begin() + long(from));
    ASSERT_TRUE(first.first == out.end())
        << "file " << i << " differs at " << (first.first - out.begin());
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomStreams, testing::Range(0, 40));

}  // namespace
