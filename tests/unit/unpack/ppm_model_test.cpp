// The PPM block header, the model's memory, and the decoder's answers to damaged data, on
// the model alone with bytes from memory.
#include <gtest/gtest.h>

#include <vector>

#include "support/ppm_vectors.h"
#include "unpack/ppm_model.h"

namespace {

struct HeaderResult {
  bool ok;
  u32 escape;
  size_t consumed;
};

HeaderResult Header(PpmModel& model, std::vector<u8> bytes, u32 escape = 2) {
  bytes.resize(bytes.size() + 8, 0);  // room for the range decoder's first four bytes
  PpmMemorySource src{bytes.data(), bytes.size()};
  bool ok = model.StartPpmBlock(src, escape);
  return {ok, escape, src.pos};
}

TEST(PpmHeader, OrderCodes) {
  struct {
    u8 code;
    int order;
  } cases[] = {{1, 2}, {2, 3}, {15, 16}, {16, 19}, {17, 22}, {30, 61}, {31, 64}};
  for (auto c : cases) {
    PpmModel model;
    HeaderResult r = Header(model, {u8(0xA0 | c.code), 0});
    EXPECT_TRUE(r.ok) << int(c.code);
    EXPECT_EQ(model.MaxOrder(), c.order) << int(c.code);
    EXPECT_EQ(r.consumed, 2u + 4u);
  }
}

TEST(PpmHeader, OrderCodeZeroFailsAndFreesTheMemory) {
  PpmModel model;
  ASSERT_TRUE(Header(model, {0xA5, 0}).ok);
  ASSERT_TRUE(model.HoldsMemory());
  EXPECT_FALSE(Header(model, {0xA0, 0}).ok);
  EXPECT_FALSE(model.HoldsMemory());
  EXPECT_FALSE(model.HasContext());
}

TEST(PpmHeader, MemoryBytes) {
  for (u32 m : {0u, 7u, 255u}) {
    PpmModel model;
    ASSERT_TRUE(Header(model, {0xA3, u8(m)}).ok);
    EXPECT_EQ(model.MemorySize(), (m + 1) << 20);
  }
}

TEST(PpmHeader, EscapeByteAndContinuation) {
  PpmModel model;
  // Without the reset bit and without memory the block cannot start.
  HeaderResult r = Header(model, {0x80 | 0x40 | 3, 0x55});
  EXPECT_FALSE(r.ok);
  r = Header(model, {0xE3, 1, 0x55});  // reset, 2 MB, escape 55h
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.escape, 0x55u);
  EXPECT_EQ(r.consumed, 3u + 4u);
  // Continuing: no memory byte, escape kept when bit 6 is clear.
  r = Header(model, {0x83}, 0x55);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.escape, 0x55u);
  EXPECT_EQ(r.consumed, 1u + 4u);
  EXPECT_EQ(model.MemorySize(), 2u << 20);
}

TEST(PpmModelMemory, SameSizeIsReusedOtherSizeReplaced) {
  PpmModel model;
  model.StartModel(1u << 20, 4);
  const u8* first = model.Mem();
  model.StartModel(1u << 20, 8);
  EXPECT_EQ(model.Mem(), first);
  EXPECT_EQ(model.MaxOrder(), 8);
  model.StartModel(3u << 20, 8);
  EXPECT_EQ(model.MemorySize(), 3u << 20);
  model.FreeMemory();
  EXPECT_FALSE(model.HoldsMemory());
}

TEST(PpmDecode, CountBeyondTheRootsSumIsAnError) {
  // A fresh model's root has frequency sum 257; code FFFFFFFFh gives count 257.
  PpmModel model;
  model.StartModel(1u << 20, 6);
  std::vector<u8> bytes(16, 0xFF);
  PpmMemorySource src{bytes.data(), bytes.size()};
  model.Coder().Init(src);
  EXPECT_EQ(model.DecodePpmByte(src), -1);
  model.ResetPpmAfterError();
  EXPECT_EQ(model.MaxOrder(), 2);
  EXPECT_EQ(model.MemorySize(), 1u << 20);
  EXPECT_TRUE(model.HasContext());
}

TEST(PpmDecode, GarbageNeverLeavesTheModel) {
  // Arbitrary bytes decode to symbols or end in -1; either way within bounds (checked by the
  // sanitizer build) and in bounded time.
  std::vector<u8> bytes(200000);
  u32 x = 12345;
  for (auto& b : bytes) b = u8((x = x * 1103515245 + 12345) >> 24);
  for (int order : {2, 5, 16, 64}) {
    PpmModel model;
    model.StartModel(1u << 20, order);
    PpmMemorySource src{bytes.data(), bytes.size()};
    model.Coder().Init(src);
    int decoded = 0;
    while (src.pos < bytes.size() && model.DecodePpmByte(src) >= 0) decoded++;
    EXPECT_GT(decoded, 0) << order;
  }
}

TEST(PpmDecode, ModelRestartsWhenMemoryRunsOut) {
  // The restart vectors exhaust 1 MB many times; decoding them exactly covers the restart,
  // the glue step and units carved from the text area (see ppm_vectors_test). Here: a model
  // keeps decoding after the text area has filled at least once.
  std::vector<u8> coded = ReadPpmVectorFile("restart_o2_1mb.ppm");
  ASSERT_FALSE(coded.empty());
  PpmModel model;
  model.StartModel(1u << 20, 2);
  PpmMemorySource src{coded.data(), coded.size()};
  model.Coder().Init(src);
  for (int i = 0; i < 1 << 20; i++) ASSERT_GE(model.DecodePpmByte(src), 0) << i;
}

}  // namespace
