// Bit input: peeking and skipping, the filter-number format, and the input buffer's refill
// rule in the Unpacker.
#include <gtest/gtest.h>

#include <vector>

#include "lz_stream_writer.h"
#include "unpack/bit_reader.h"
#include "unpack_test_util.h"

namespace {

using lztest::BitWriter;

void Fill(BitReader& r, const std::vector<u8>& bytes) {
  std::copy(bytes.begin(), bytes.end(), r.Buffer);
  r.Reset();
}

TEST(BitReader, PeekSkipAndAlignFollowMsbFirstOrder) {
  BitReader r;
  Fill(r, {0xA5, 0x3C, 0xF0, 0x0F});
  EXPECT_EQ(r.Peek16(), 0xA53Cu);
  r.Skip(3);
  EXPECT_EQ(r.Peek16(), 0x29E7u);  // 101 | 0010 1001 1110 0111 1
  EXPECT_EQ(r.BytePos, 0);
  EXPECT_EQ(r.BitPos, 3u);
  r.Skip(13);
  EXPECT_EQ(r.BytePos, 2);
  EXPECT_EQ(r.BitPos, 0u);
  r.Skip(1);
  r.AlignToByte();
  EXPECT_EQ(r.BytePos, 3);
  EXPECT_EQ(r.BitPos, 0u);
  r.AlignToByte();  // already aligned: no move
  EXPECT_EQ(r.BytePos, 3);
}

struct FilterNumberCase {
  const char* name;
  std::vector<std::pair<u32, u32>> fields;  // value, bit count
  u32 expected;
  u32 bitsUsed;
};

class FilterNumber : public testing::TestWithParam<FilterNumberCase> {};

TEST_P(FilterNumber, DecodesEachForm) {
  const auto& c = GetParam();
  BitWriter w;
  w.Put(0x5, 3);  // an unaligned start
  for (auto [v, n] : c.fields) w.Put(v, n);
  w.Put(0, 32);
  BitReader r;
  Fill(r, w.Bytes());
  r.Skip(3);
  EXPECT_EQ(ReadFilterNumber(r), c.expected);
  EXPECT_EQ(r.BytePos * 8 + i32(r.BitPos), i32(3 + c.bitsUsed));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, FilterNumber,
    testing::Values(FilterNumberCase{"four_bits", {{0, 2}, {9, 4}}, 9, 6},
                    FilterNumberCase{"four_bits_max", {{0, 2}, {15, 4}}, 15, 6},
                    FilterNumberCase{"eight_bits", {{1, 2}, {0xA7, 8}}, 0xA7, 10},
                    FilterNumberCase{"eight_bits_low", {{1, 2}, {0x10, 8}}, 0x10, 10},
                    FilterNumberCase{"negative", {{1, 2}, {0, 4}, {0x2B, 8}}, 0xFFFFFF2Bu, 14},
                    FilterNumberCase{"negative_zero", {{1, 2}, {0, 4}, {0, 8}}, 0xFFFFFF00u, 14},
                    FilterNumberCase{"sixteen_bits", {{2, 2}, {0xBEEF, 16}}, 0xBEEF, 18},
                    FilterNumberCase{"thirty_two_bits",
                                     {{3, 2}, {0x1234, 16}, {0xFEDC, 16}},
                                     0x1234FEDCu,
                                     34}),
    [](const auto& p) { return std::string(p.param.name); });

// The refill rule: data stays in place while BytePos <= 16384, requests are multiples of 16
// that fill the buffer, and a full buffer asks for 0 bytes.
TEST(RefillInput, AppendsInPlaceAndMovesOnlyPastTheMiddle) {
  lztest::FileChannel ch;
  std::vector<u8> packed(100000);
  for (size_t i = 0; i < packed.size(); i++) packed[i] = u8(i * 7 + (i >> 8));
  auto part = [&](size_t from, size_t to) {
    return std::vector<u8>(packed.begin() + long(from), packed.begin() + long(to));
  };
  ch.Load(part(0, 1000));
  Unpacker u(ch);
  u.AttachWindow();

  ASSERT_TRUE(u.RefillInput());
  EXPECT_EQ(ch.requests, (std::vector<int>{32768, (32768 - 1000) & ~15}));
  EXPECT_EQ(u.InputEnd, 1000);
  EXPECT_EQ(u.RefillMark, 970);

  u.Input.BytePos = 900;
  u.Input.BitPos = 5;
  ch.Load(part(1000, 2000));
  ch.requests.clear();
  ASSERT_TRUE(u.RefillInput());
  EXPECT_EQ(ch.requests.front(), (32768 - 1000) & ~15);
  EXPECT_EQ(u.InputEnd, 2000);
  EXPECT_EQ(u.Input.BytePos, 900);  // nothing moved
  EXPECT_EQ(u.Input.BitPos, 5u);
  EXPECT_EQ(u.Input.Buffer[1500], packed[1500]);

  ch.Load(part(2000, packed.size()));
  ch.requests.clear();
  ASSERT_TRUE(u.RefillInput());
  EXPECT_EQ(ch.requests, std::vector<int>{32768 - 2000});
  EXPECT_EQ(u.InputEnd, 32768);
  EXPECT_EQ(u.Input.Buffer[32767], packed[32767]);
  ASSERT_TRUE(u.RefillInput());
  EXPECT_EQ(ch.requests.back(), 0);  // full: asks for nothing
  EXPECT_EQ(u.InputEnd, 32768);

  // Past the middle, the unread bytes move to the start.
  u.Input.BytePos = 20000;
  u.Input.BitPos = 3;
  ASSERT_TRUE(u.RefillInput());
  EXPECT_EQ(u.Input.BytePos, 0);
  EXPECT_EQ(u.Input.BitPos, 3u);
  EXPECT_EQ(u.Input.Buffer[0], packed[20000]);
  EXPECT_EQ(ch.requests.back(), (32768 - 12768) & ~15);
  EXPECT_EQ(u.InputEnd, 32768);
  EXPECT_EQ(u.Input.Buffer[32767], packed[20000 + 32767]);
}

// A channel that delivers less than asked before its data ends is asked again, always for a
// multiple of 16 bytes that fits.
TEST(RefillInput, ShortReadsAreAskedAgain) {
  lztest::FileChannel ch;
  std::vector<u8> packed(100000);
  for (size_t i = 0; i < packed.size(); i++) packed[i] = u8(i * 13 + (i >> 9));
  ch.Load(packed, 100);
  Unpacker u(ch);
  u.AttachWindow();
  ASSERT_TRUE(u.RefillInput());
  EXPECT_GT(u.InputEnd, 32768 - 16);
  for (int n : ch.requests) EXPECT_EQ(n % 16, 0);
  for (i32 i = 0; i < u.InputEnd; i++) ASSERT_EQ(u.Input.Buffer[i], packed[size_t(i)]) << i;
}

TEST(RefillInput, FailsPastTheDataAndOnReadErrors) {
  lztest::FileChannel ch;
  ch.Load(std::vector<u8>(10, 0xAB));
  Unpacker u(ch);
  u.AttachWindow();
  ASSERT_TRUE(u.RefillInput());
  EXPECT_EQ(u.InputEnd, 10);
  u.Input.BytePos = 10;  // exactly at the end: still fine, the channel says 0
  EXPECT_TRUE(u.RefillInput());
  size_t reads = ch.requests.size();
  u.Input.BytePos = 11;
  EXPECT_FALSE(u.RefillInput());
  EXPECT_EQ(ch.requests.size(), reads) << "no read once past the data";

  ch.failAfter = int(ch.requests.size());
  u.Input.BytePos = 0;
  EXPECT_FALSE(u.RefillInput());
  EXPECT_EQ(u.RefillMark, u.InputEnd - 30);
}

TEST(ReadInputByte, ReadsWholeBytesAndStaysInsideTheBuffer) {
  lztest::FileChannel ch;
  std::vector<u8> packed(40000);
  for (size_t i = 0; i < packed.size(); i++) packed[i] = u8(i ^ (i >> 8));
  ch.Load(packed);
  Unpacker u(ch);
  u.AttachWindow();
  ASSERT_TRUE(u.RefillInput());
  u.Input.BitPos = 4;  // ignored and kept
  for (size_t i = 0; i < packed.size(); i++) ASSERT_EQ(u.ReadInputByte(), packed[i]) << i;
  EXPECT_EQ(u.Input.BitPos, 4u);
  // Past the end: no more data, and never a read outside the buffer.
  for (int i = 0; i < 100000; i++) (void)u.ReadInputByte();
  EXPECT_GT(u.Input.BytePos, u.InputEnd);
  EXPECT_FALSE(u.RefillInput());
}

}  // namespace
