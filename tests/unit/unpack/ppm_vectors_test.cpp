// The reference vectors decode to their inputs and consume exactly their coded size.
#include <gtest/gtest.h>

#include "support/ppm_vectors.h"
#include "unpack/ppm_model.h"

namespace {

// Each instance receives one manifest row as its parameter.
class PpmVectorTest : public testing::TestWithParam<PpmVector> {};

// Checks the file sizes against the manifest first, so a missing or truncated vector fails here
// with its name rather than as a decode mismatch.
TEST(PpmVectors, ManifestListsAllSeventeen) {
  auto rows = LoadPpmManifest();
  ASSERT_EQ(rows.size(), 17u);
  for (const auto& v : rows) {
    EXPECT_EQ(ReadPpmVectorFile(v.name + ".in").size(), v.inputBytes) << v.name;
    EXPECT_EQ(ReadPpmVectorFile(v.name + ".ppm").size(), v.codedBytes) << v.name;
  }
}

TEST_P(PpmVectorTest, DecodesExactlyAndConsumesCodedSize) {
  const PpmVector& v = GetParam();
  std::vector<u8> input = ReadPpmVectorFile(v.name + ".in");
  std::vector<u8> coded = ReadPpmVectorFile(v.name + ".ppm");
  ASSERT_EQ(input.size(), v.inputBytes);
  ASSERT_EQ(coded.size(), v.codedBytes);

  PpmModel model;
  // The megabyte count is shifted into bytes, e.g. 16 becomes 16777216.
  model.StartModel(v.memoryMb << 20, v.maxOrder);
  PpmMemorySource src{coded.data(), coded.size()};
  // The coder must be initialised from the same source before the first byte is decoded; every
  // later read advances src.pos.
  model.Coder().Init(src);
  for (size_t i = 0; i < input.size(); i++) {
    int c = model.DecodePpmByte(src);
    ASSERT_EQ(c, int(input[i])) << "at byte " << i;
  }
  // After the last byte, the position must equal the coded size: the decoder read neither short of
  // nor past the end of the stream.
  EXPECT_EQ(src.pos, v.codedBytes);
}

INSTANTIATE_TEST_SUITE_P(Shared, PpmVectorTest, testing::ValuesIn(LoadPpmManifest()),
                         [](const testing::TestParamInfo<PpmVector>& param) {
                           // Each vector's name becomes its test-name suffix, so names must be
                           // valid gtest identifiers.
                           return param.param.name;
                         });

}  // namespace
