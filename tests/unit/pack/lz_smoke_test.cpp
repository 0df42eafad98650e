/*
 * Packs repetitive text at levels 1 to 5, checks that each unpacks unchanged, and prints each
 * packed size.
 */
#include <gtest/gtest.h>

#include <random>

#include "lz_roundtrip_support.h"

TEST(LzSmoke, TextRoundTrip) {
  std::string s;
  // The numbers repeat every 37 lines, so long matches abound.
  for (int i = 0; i < 2000; i++) s += "hello world " + std::to_string(i % 37) + " abc\n";
  std::vector<u8> data(s.begin(), s.end());
  for (int level = 1; level <= 5; level++) {
    LzEncoder enc(level);
    auto packed = PackFiles(enc, {data}, false);
    auto out = UnpackFiles(packed, false);
    EXPECT_EQ(out[0], data) << "level " << level;
    printf("level %d: %zu -> %zu\n", level, data.size(), packed[0].packed.size());
  }
}
