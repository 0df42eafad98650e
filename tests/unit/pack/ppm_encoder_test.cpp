// The encoder reproduces every reference vector byte for byte: a check of the model and the
// encoder together that does not go through our decoder.
#include <gtest/gtest.h>

#include "pack/ppm_encoder.h"
#include "support/ppm_vectors.h"

namespace {

class PpmEncoderVectorTest : public testing::TestWithParam<PpmVector> {};

TEST_P(PpmEncoderVectorTest, ReproducesReferenceOutput) {
  const PpmVector& v = GetParam();
  std::vector<u8> input = ReadPpmVectorFile(v.name + ".in");
  std::vector<u8> coded = ReadPpmVectorFile(v.name + ".ppm");
  ASSERT_EQ(input.size(), v.inputBytes);
  ASSERT_EQ(coded.size(), v.codedBytes);

  PpmModel model;
  model.StartModel(v.memoryMb << 20, v.maxOrder);
  DynArray<u8> out;
  RangeEncoder coder(out);
  coder.Init();
  for (u8 b : input) EncodePpmByte(model, coder, b);
  coder.Flush();
  ASSERT_EQ(out.size(), coded.size());
  for (size_t i = 0; i < coded.size(); i++) ASSERT_EQ(out[i], coded[i]) << "at byte " << i;
}

INSTANTIATE_TEST_SUITE_P(Shared, PpmEncoderVectorTest, testing::ValuesIn(LoadPpmManifest()),
                         [](const testing::TestParamInfo<PpmVector>& param) {
                           return param.param.name;
                         });

}  // namespace
