// PPM blocks through the Unpacker, built from the reference vectors: a block header in front
// of a vector's coded bytes must give back the vector's input. The vectors carry no escape
// codes, so each header names an escape byte that the input does not contain, and the
// output limit cuts what the decoder makes of the bytes after the end.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/ppm_vectors.h"
#include "unit/unpack/unpack_test_util.h"

namespace {

int UnusedByte(const std::vector<u8>& data) {
  bool seen[256] = {};
  for (u8 b : data) seen[b] = true;
  for (int b = 255; b >= 0; b--)
    if (!seen[b]) return b;
  return -1;
}

u8 OrderCode(int order) { return u8(order <= 16 ? order - 1 : 16 + (order - 19) / 3); }

TEST(PpmBlockHeader, OrderCodeOfVectorsMapsBack) {
  EXPECT_EQ(OrderCode(2), 1);
  EXPECT_EQ(OrderCode(16), 15);
  EXPECT_EQ(OrderCode(19), 16);
  EXPECT_EQ(OrderCode(64), 31);
}

class PpmVectorBlockTest : public testing::TestWithParam<const char*> {};

TEST_P(PpmVectorBlockTest, DecodesThroughUnpacker) {
  std::vector<PpmVector> rows = LoadPpmManifest();
  auto row = std::find_if(rows.begin(), rows.end(),
                          [](const PpmVector& v) { return v.name == GetParam(); });
  ASSERT_NE(row, rows.end());
  std::vector<u8> input = ReadPpmVectorFile(row->name + ".in");
  std::vector<u8> coded = ReadPpmVectorFile(row->name + ".ppm");
  int escape = UnusedByte(input);
  ASSERT_GE(escape, 0);

  std::vector<u8> packed = {u8(0x80 | 0x40 | 0x20 | OrderCode(row->maxOrder)),
                            u8(row->memoryMb - 1), u8(escape)};
  packed.insert(packed.end(), coded.begin(), coded.end());
  lztest::Decoder d;
  std::vector<u8> out = d.File(packed, false, i64(input.size()));
  EXPECT_EQ(out, input);
  EXPECT_EQ(d.unpacker->Ppm.MaxOrder(), row->maxOrder);
  EXPECT_EQ(d.unpacker->Ppm.MemorySize(), row->memoryMb << 20);
  EXPECT_EQ(d.unpacker->PpmEscape, u32(escape));
}

// The vectors with a byte value to spare.
INSTANTIATE_TEST_SUITE_P(Shared, PpmVectorBlockTest,
                         testing::Values("single_o2", "text_o2", "text_o4", "text_o6", "runs_o4",
                                         "runs_o16"));

}  // namespace
