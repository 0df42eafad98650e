/*
 * Checks Crc32Update against an independent oracle. The running value is kept uncomplemented
 * between calls: it starts at kCrc32Start and is complemented only at the end, as the ~ in every
 * comparison shows. The tests cover the table, every start alignment up to 8, split calls, and
 * long lengths around 12288 bytes, where the test names put the lane path.
 */
#include "crypt/crc32.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#if __has_include(<zlib.h>) && !defined(_WIN32)
#include <zlib.h>
// zlib serves as the oracle only when its header is present and the build is not for Windows.
#define TOVU_HAVE_ZLIB 1
#endif

namespace {

// Independent oracle: zlib where we have it, the bitwise definition otherwise.
u32 ReferenceCrc(const u8* p, size_t n) {
#ifdef TOVU_HAVE_ZLIB
  return u32(crc32(0, p, uInt(n)));
#else
  // The standard reflected CRC-32: the register starts at all ones, uses polynomial 0xEDB88320,
  // and takes a final complement.
  u32 c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; i++) {
    c ^= p[i];
    for (int k = 0; k < 8; k++) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
  }
  return ~c;
#endif
}

TEST(Crc32, CheckValueOfDigits) {
  // 0xCBF43926 is the standard CRC-32 check value for the digits "123456789".
  EXPECT_EQ(~Crc32Update(kCrc32Start, "123456789", 9), 0xCBF43926u);
}

TEST(Crc32, ZeroSizeReturnsInputUnchanged) {
  EXPECT_EQ(Crc32Update(0x12345678u, "x", 0), 0x12345678u);
}

TEST(Crc32, TableIsThePublishedOne) {
  const u32* t = Crc32Table();
  EXPECT_EQ(t[0], 0u);
  EXPECT_EQ(t[1], 0x77073096u);
  EXPECT_EQ(t[255], 0x2D02EF8Du);
  InitCrc32Table();  // refilling gives the same values
  EXPECT_EQ(Crc32Table()[128], 0xEDB88320u);
}

TEST(Crc32, MatchesOracleAtEveryAlignmentAndSplit) {
  std::mt19937 rng(7);
  std::vector<u8> storage(4096 + 16);
  for (auto& b : storage) b = u8(rng());
  for (size_t align = 0; align < 8; align++) {
    // The lengths sit around the 8-byte word size and run up to 4096. Every split from 0 to 16
    // must chain to the same result.
    for (size_t len : {0u, 1u, 7u, 8u, 9u, 15u, 63u, 1000u, 4096u}) {
      const u8* p = storage.data() + align;
      u32 want = ReferenceCrc(p, len);
      ASSERT_EQ(~Crc32Update(kCrc32Start, p, len), want) << align << " " << len;
      for (size_t split = 0; split <= 16 && split <= len; split++) {
        u32 c = Crc32Update(kCrc32Start, p, split);
        c = Crc32Update(c, p + split, len - split);
        ASSERT_EQ(~c, want) << "align " << align << " len " << len << " split " << split;
      }
    }
  }
}

TEST(Crc32, LongBuffersTakingTheLanePathMatchOracle) {
  std::mt19937 rng(11);
  std::vector<u8> storage(100000);
  for (auto& b : storage) b = u8(rng());
  for (size_t align : {0u, 3u}) {
    // The lengths fall on both sides of 12288 and just past 24576. The 7-byte first call makes the
    // long call start off its natural alignment.
    for (size_t len : {12287u, 12288u, 12289u, 24576u + 5u, 99990u}) {
      const u8* p = storage.data() + align;
      u32 c = Crc32Update(kCrc32Start, p, 7);
      c = Crc32Update(c, p + 7, len - 7);
      ASSERT_EQ(~c, ReferenceCrc(p, len)) << align << " " << len;
    }
  }
}

}  // namespace
