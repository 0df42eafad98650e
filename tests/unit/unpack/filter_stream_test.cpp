// Filter records inside LZ streams, decoded end to end: the record after main symbol 257,
// blocks ahead of the data, held back across margin flushes and wrapping the window end,
// definitions reused by a later solid file, and records that end the file.
#include <gtest/gtest.h>

#include <vector>

#include "filter_test_code.h"
#include "lz_stream_writer.h"
#include "unpack_test_util.h"

namespace {

using lztest::Decoder;
using lztest::StreamWriter;

std::vector<u8> AddOneProgram() {
  return TestCode()
      .Op(VM_CMP, 0).Reg(1).Reg(4).Op(VM_JAE).Imm(4).Op(VM_ADD, 1).Mem(1).Imm8(1)
      .Op(VM_INC, 0).Reg(1).Op(VM_JMP).Imm(12).Op(VM_RET)
      .Build();
}

// Main symbol 257, then the flag byte, the record's length code and its body.
void PutRecord(StreamWriter& w, const TestRecordFields& f) {
  TestRecord r = MakeRecord(f);
  size_t n = r.body.size();
  w.Main(257);
  if (n <= 6) {
    w.bits.Put(r.flags | u32(n - 1), 8);
  } else if (n < 7 + 256) {
    w.bits.Put(r.flags | 6u, 8);
    w.bits.Put(u32(n - 7), 8);
  } else {
    w.bits.Put(r.flags | 7u, 8);
    w.bits.Put(u32(n), 16);
  }
  for (u8 b : r.body) w.bits.Put(b, 8);
}

StreamWriter Start() {
  StreamWriter w;
  w.Tables(lztest::FlatTables());
  return w;
}

std::vector<u8> Pattern(size_t n, u32 seed) {
  std::vector<u8> v(n);
  for (size_t i = 0; i < n; i++) v[i] = u8((i * 7 + seed) ^ (i >> 8));
  return v;
}

TEST(FilterStream, BlockAheadOfTheDataIsFilteredWhenComplete) {
  StreamWriter w = Start();
  std::vector<u8> data = Pattern(40, 1);
  for (int i = 0; i < 3; i++) w.Literal(data[size_t(i)]);
  TestRecordFields f;
  f.number = 1;
  f.start = 2;  // window index 5
  f.length = 10;
  f.code = AddOneProgram();
  PutRecord(w, f);
  for (size_t i = 3; i < data.size(); i++) w.Literal(data[i]);
  w.EndOfFile(false);
  std::vector<u8> want = data;
  for (size_t i = 5; i < 15; i++) want[i]++;
  EXPECT_EQ(lztest::DecodeOnce(w.Finish()), want);
}

TEST(FilterStream, SolidFileReusesTheDefinition) {
  Decoder d;
  StreamWriter w = Start();
  TestRecordFields f;
  f.number = 1;
  f.length = 4;
  f.code = AddOneProgram();
  PutRecord(w, f);
  for (u8 b : {1, 2, 3, 4, 5}) w.Literal(b);
  w.EndOfFile(false);
  EXPECT_EQ(d.File(w.Finish()), (std::vector<u8>{2, 3, 4, 5, 5}));

  std::vector<u8> second = w.NextFile();
  (void)second;
  TestRecordFields again;  // same filter number and length, no code
  PutRecord(w, again);
  for (u8 b : {10, 20, 30, 40, 50, 60}) w.Literal(b);
  w.EndOfFile(false);
  EXPECT_EQ(d.File(w.Finish(), true), (std::vector<u8>{11, 21, 31, 41, 50, 60}));
}

TEST(FilterStream, RejectedOrCutRecordEndsTheFile) {
  {
    StreamWriter w = Start();
    w.Literal('a');
    TestRecordFields f;
    f.number = 1;
    f.codeSize = 0;  // rejected
    PutRecord(w, f);
    w.Literal('b');
    w.EndOfFile(false);
    EXPECT_EQ(lztest::DecodeOnce(w.Finish()), std::vector<u8>{'a'});
  }
  {
    StreamWriter w = Start();
    w.Literal('a');
    TestRecordFields f;
    f.number = 1;
    f.length = 1;
    f.code = std::vector<u8>(200, 0x55);
    PutRecord(w, f);
    std::vector<u8> packed = w.Finish();
    ASSERT_GT(packed.size(), 150u);
    std::vector<u8> cut(packed.begin(), packed.end() - 100);  // ends inside the record
    EXPECT_EQ(lztest::DecodeOnce(cut), std::vector<u8>{'a'});
  }
}

// 4 MB of literals put the block across the window end and across several margin flushes
// that must hold it back until it is complete.
TEST(FilterStream, BlockAcrossTheWindowEnd) {
  constexpr size_t kBefore = Unpacker::kWindowSize - 100;
  std::vector<u8> data = Pattern(kBefore + 500, 3);
  StreamWriter w = Start();
  for (size_t i = 0; i < kBefore; i++) w.Literal(data[i]);
  TestRecordFields f;
  f.number = 1;
  f.start = 0;
  f.length = 300;
  f.code = AddOneProgram();
  PutRecord(w, f);
  for (size_t i = kBefore; i < data.size(); i++) w.Literal(data[i]);
  w.EndOfFile(false);
  std::vector<u8> want = data;
  for (size_t i = kBefore; i < kBefore + 300; i++) want[i]++;
  std::vector<u8> got = lztest::DecodeOnce(w.Finish());
  ASSERT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want);
}

}  // namespace
