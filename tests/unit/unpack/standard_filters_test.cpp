// Native standard filters on small hand-made blocks, and their recognition.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base/byte_order.h"
#include "crypt/crc32.h"
#include "unpack/filter_vm.h"
#include "unpack/standard_filters.h"

namespace {

struct Native {
  Native() {
    vm->EnsureMemory();
    std::memset(vm->Memory, 0, FilterVM::kMemorySize);
  }
  // Runs `kind` on `block` with R0/R1/R6 as given; returns the result block as the global
  // data describes it (preset: position 0, size = block length).
  std::vector<u8> Run(u32 kind, const std::vector<u8>& block, u32 r0 = 0, u32 r1 = 0,
                      u32 r6 = 0) {
    u8* m = vm->Memory;
    std::memcpy(m, block.data(), block.size());
    StoreLe32(m + kGlobalArea + kGlobalBlockLength, u32(block.size()));
    StoreLe32(m + kGlobalArea + kGlobalBlockPosition, 0);
    vm->R[0] = r0;
    vm->R[1] = r1;
    vm->R[4] = u32(block.size());
    vm->R[6] = r6;
    RunStandardFilter(*vm, kind);
    u32 p = LoadLe32(m + kGlobalArea + kGlobalBlockPosition);
    u32 n = LoadLe32(m + kGlobalArea + kGlobalBlockLength);
    return std::vector<u8>(m + p, m + p + n);
  }
  std::unique_ptr<FilterVM> vm = std::make_unique<FilterVM>();
};

using Bytes = std::vector<u8>;

TEST(StandardFilters, X86CallExamples) {
  Native t;
  // Above 1000000h: unchanged. 16 at output position 1 becomes 16 - 1.
  EXPECT_EQ(t.Run(kFilterX86Call, {0xE8, 0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0, 0}),
            (Bytes{0xE8, 0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0, 0}));
  EXPECT_EQ(t.Run(kFilterX86Call, {0xE8, 0x10, 0, 0, 0, 0, 0, 0, 0, 0}),
            (Bytes{0xE8, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0}));
  // A negative address that stays negative after adding the position is left alone; one
  // that does not gets 1000000h added.
  EXPECT_EQ(t.Run(kFilterX86Call, {0xE8, 0xF0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0}, 0, 0, 0x10),
            (Bytes{0xE8, 0xF0, 0xFF, 0xFF, 0x00, 0, 0, 0, 0, 0}));
  EXPECT_EQ(t.Run(kFilterX86Call, {0xE8, 0xF0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0}, 0, 0, 0),
            (Bytes{0xE8, 0xF0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0}));
  // E9h only for the jump variant.
  EXPECT_EQ(t.Run(kFilterX86Call, {0xE9, 0x10, 0, 0, 0, 0, 0, 0, 0}),
            (Bytes{0xE9, 0x10, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(t.Run(kFilterX86CallJump, {0xE9, 0x10, 0, 0, 0, 0, 0, 0, 0}),
            (Bytes{0xE9, 0x0F, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(StandardFilters, X86CallLeavesTheLastFourBytesUnscanned) {
  Native t;
  Bytes block = {0, 0, 0, 0, 0, 0xE8, 0x10, 0, 0};
  EXPECT_EQ(t.Run(kFilterX86Call, block), block);
  block = {0, 0, 0, 0xE8, 0x10, 0, 0, 0, 0};
  EXPECT_EQ(t.Run(kFilterX86Call, block), (Bytes{0, 0, 0, 0xE8, 0x0C, 0, 0, 0, 0}));
}

TEST(StandardFilters, UpperCaseEscapes) {
  Native t;
  EXPECT_EQ(t.Run(kFilterUpperCase, {0x02, 0x61, 0x02, 0x02, 0x62}), (Bytes{0x41, 0x02, 0x62}));
}

TEST(StandardFilters, DeltaChannelLayout) {
  Native t;
  EXPECT_EQ(t.Run(kFilterDelta, {1, 2, 3, 4}, 2), (Bytes{0xFF, 0xFD, 0xFD, 0xF9}));
}

TEST(StandardFilters, DeltaWithMoreChannelsThanBytes) {
  Native t;
  // Channel k < n takes one byte each; the rest have none. Bounded even for 2^32-1.
  EXPECT_EQ(t.Run(kFilterDelta, {1, 2, 3}, 0xFFFFFFFF), (Bytes{0xFF, 0xFE, 0xFD}));
}

TEST(StandardFilters, RgbPredictsFromLeftOnTheFirstRow) {
  Native t;
  // Width 9 (3 pixels), one row: each plane is a running difference, then green is added
  // to red and blue from R1 = 0.
  Bytes out = t.Run(kFilterRgbImage, {0xFF, 0xFF, 0xFE, 0xFE, 0xFD, 0xFD, 0xFC, 0xFC, 0xFB}, 9, 0);
  // The source holds the planes one after another: red FF FF FE gives 1, 2, 4 at bytes
  // 0, 3, 6; green FE FD FD gives 2, 5, 8; blue FC FC FB gives 4, 8, 13.
  EXPECT_EQ(out, (Bytes{1 + 2, 2, 4 + 2, 2 + 5, 5, 8 + 5, 4 + 8, 8, 13 + 8}));
}

TEST(StandardFilters, AudioSingleChannelFirstSamples) {
  Native t;
  // With all weights 0 the prediction is the previous byte: out = prev - x.
  Bytes out = t.Run(kFilterAudio, {0xFF, 0xFF, 0x01}, 1);
  EXPECT_EQ(out, (Bytes{0x01, 0x02, 0x01}));
}

TEST(StandardFilters, OutOfRangeSizesChangeNothing) {
  Native t;
  u8* m = t.vm->Memory;
  std::memset(m, 0xE8, 0x40);
  for (u32 kind : {kFilterX86Call, kFilterIa64Branch}) {
    t.vm->R[4] = kGlobalArea;
    RunStandardFilter(*t.vm, kind);
    EXPECT_EQ(m[1], 0xE8);
  }
  for (u32 kind : {kFilterDelta, kFilterRgbImage, kFilterAudio}) {
    StoreLe32(m + kGlobalArea + kGlobalBlockPosition, 0);
    t.vm->R[0] = 3;
    t.vm->R[4] = kGlobalArea / 2;
    RunStandardFilter(*t.vm, kind);
    EXPECT_EQ(LoadLe32(m + kGlobalArea + kGlobalBlockPosition), kGlobalArea / 2);
  }
}

TEST(StandardFilters, Ia64RebasesBranchTargets) {
  Native t;
  // Template 10h: mask 4, only slot 2 (s = 87): opcode nibble at bit 124, target at bit 100.
  Bytes block(32, 0);
  block[0] = 0x10;
  u32 op = LoadLe32(&block[15]) | (5u << 4);
  StoreLe32(&block[15], op);
  u32 field = LoadLe32(&block[12]) | (0x00123u << 4);
  StoreLe32(&block[12], field);
  Bytes out = t.Run(kFilterIa64Branch, block, 0, 0, 0x200);  // bundle 20h
  EXPECT_EQ((LoadLe32(&out[12]) >> 4) & 0xFFFFF, 0x00103u);
  EXPECT_EQ((LoadLe32(&out[15]) >> 4) & 0xF, 5u);
}

TEST(StandardFilters, RecognisedByLengthAndCrcOnly) {
  // Any code of a row's length whose CRC-32 is the row's: build one by appending four bytes
  // chosen so the CRC comes out right (CRC-32 is invertible over 32 bits).
  std::vector<u8> code(29, 0x5A);
  EXPECT_EQ(IdentifyStandardFilter(code.data(), 29), kFilterNone);
  EXPECT_EQ(IdentifyStandardFilter(code.data(), 28), kFilterNone);
  for (const auto& row : kStandardFilterSignatures) {
    std::vector<u8> c(row.codeLength, 0x33);
    // Solve the last 4 bytes: brute force is too slow; use linearity bit by bit.
    u32 base = ~Crc32Update(kCrc32Start, c.data(), c.size());
    u32 effect[32];
    for (int b = 0; b < 32; b++) {
      c[row.codeLength - 4 + b / 8] ^= u8(1 << (b % 8));
      effect[b] = ~Crc32Update(kCrc32Start, c.data(), c.size()) ^ base;
      c[row.codeLength - 4 + b / 8] ^= u8(1 << (b % 8));
    }
    // Gaussian elimination over the 32 columns.
    u32 want = row.crc ^ base, combo[32];
    for (int b = 0; b < 32; b++) combo[b] = 1u << b;
    for (int bit = 31, col = 0; bit >= 0 && col < 32; bit--) {
      int pivot = -1;
      for (int k = col; k < 32; k++)
        if (effect[k] >> bit & 1) pivot = k;
      if (pivot < 0) continue;
      std::swap(effect[pivot], effect[col]);
      std::swap(combo[pivot], combo[col]);
      for (int k = 0; k < 32; k++)
        if (k != col && (effect[k] >> bit & 1)) {
          effect[k] ^= effect[col];
          combo[k] ^= combo[col];
        }
      col++;
    }
    u32 flips = 0;
    for (int k = 0; k < 32; k++)
      if (effect[k] && (want & (0x80000000u >> __builtin_clz(effect[k])))) flips ^= combo[k];
    for (int b = 0; b < 32; b++)
      if (flips >> b & 1) c[row.codeLength - 4 + b / 8] ^= u8(1 << (b % 8));
    EXPECT_EQ(IdentifyStandardFilter(c.data(), row.codeLength), row.kind);
    c[1] ^= 1;
    EXPECT_EQ(IdentifyStandardFilter(c.data(), row.codeLength), kFilterNone);
  }
}

}  // namespace
