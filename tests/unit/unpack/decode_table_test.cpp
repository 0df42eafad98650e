// Huffman tables: construction from code lengths and symbol decoding, against a literal
// transcription of the construction rules and against canonical encoding.
#include "unpack/decode_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "lz_stream_writer.h"

namespace {

// The decoding rule written the slow way, without the lookup table: find the code length by
// walking the limits from 1, then index the sorted symbols.
struct ReferenceTable {
  u32 count;
  u32 limit[16];
  u32 first[16];
  std::vector<u32> sorted;
  u32 quickBits;

  ReferenceTable(const std::vector<u8>& lengths) : count(u32(lengths.size())) {
    u32 n[16] = {};
    for (u8 l : lengths) n[l & 15]++;
    n[0] = 0;
    u64 upper = 0;
    limit[0] = first[0] = 0;
    for (u32 l = 1; l < 16; l++) {
      upper += n[l];
      limit[l] = u32(upper << (16 - l));
      first[l] = first[l - 1] + n[l - 1];
      upper *= 2;
    }
    sorted.assign(count, 0);
    for (u32 l = 1; l < 16; l++)
      for (u32 s = 0, k = first[l]; s < count; s++)
        if ((lengths[s] & 15) == l) sorted[k++] = s;
    quickBits = count == 299 ? 10 : 7;
  }
  // Returns symbol and length for a 16-bit peek.
  std::pair<u32, u32> Decode(u32 peek) const {
    u32 b = peek & 0xFFFE;
    u32 l = 1;
    if (b < limit[quickBits]) {
      // Direct lookup entry of b's quick index: computed from the truncated pattern.
      u32 t = (b >> (16 - quickBits)) << (16 - quickBits);
      while (l < 16 && t >= limit[l]) l++;
      u32 pos = first[l] + ((t - limit[l - 1]) >> (16 - l));
      return {pos < count ? sorted[pos] : 0, l};
    }
    l = quickBits + 1;
    while (l < 15 && b >= limit[l]) l++;
    u32 pos = first[l] + ((b - limit[l - 1]) >> (16 - l));
    if (pos >= count) pos = 0;
    return {sorted[pos], l};
  }
};

void ExpectMatchesReference(const std::vector<u8>& lengths, const char* what) {
  DecodeTable t;
  BuildDecodeTable(t, lengths.data(), u32(lengths.size()));
  ReferenceTable ref(lengths);
  for (u32 peek = 0; peek < 0x10000; peek++) {
    u32 length;
    u32 s = DecodeSymbolBits(t, peek, length);
    auto [rs, rl] = ref.Decode(peek);
    ASSERT_EQ(s, rs) << what << " peek " << peek;
    ASSERT_EQ(length, rl) << what << " peek " << peek;
    ASSERT_TRUE(s < lengths.size() || s == 0);
  }
}

// Random lengths 0..15 for every table size; most of these sets are over-subscribed or
// incomplete, and every one must decode exactly as the rules say, without leaving the table.
TEST(DecodeTable, AnyLengthSetFollowsTheRules) {
  std::mt19937 rng(11);
  for (u32 count : {20u, 17u, 28u, 60u, 299u}) {
    for (int round = 0; round < 30; round++) {
      std::vector<u8> lengths(count);
      u32 maxLen = 1 + rng() % 15;
      for (auto& l : lengths) l = u8(rng() % 3 == 0 ? 0 : rng() % (maxLen + 1));
      ExpectMatchesReference(lengths, "random");
    }
  }
}

// Complete codes with long lengths: every symbol's canonical code decodes to that symbol and
// consumes exactly its length, through both the direct lookup and the scan.
TEST(DecodeTable, CanonicalCodesRoundTrip) {
  std::mt19937 rng(5);
  for (u32 count : {20u, 60u, 299u}) {
    for (int round = 0; round < 20; round++) {
      // Build a complete code by splitting leaves: start with two codes of length 1.
      std::vector<u8> lengths(count, 0);
      std::vector<u32> leaves = {0, 1};
      lengths[0] = lengths[1] = 1;
      u32 used = 2;
      while (used < count) {
        u32 pick = leaves[rng() % leaves.size()];
        if (lengths[pick] >= 15) continue;
        lengths[pick]++;
        lengths[used] = lengths[pick];
        leaves.push_back(used++);
        if (rng() % 4 == 0) break;
      }
      std::shuffle(lengths.begin(), lengths.end(), rng);
      DecodeTable t;
      BuildDecodeTable(t, lengths.data(), count);
      auto codes = lztest::CanonicalCodes(lengths.data(), count);
      for (u32 s = 0; s < count; s++) {
        if (lengths[s] == 0) continue;
        u32 l = lengths[s];
        u32 peek = (codes[s] << (16 - l)) | (rng() & ((1u << (16 - l)) - 1));
        u32 got;
        ASSERT_EQ(DecodeSymbolBits(t, peek, got), s) << "count " << count << " symbol " << s;
        ASSERT_EQ(got, l);
      }
      ExpectMatchesReference(lengths, "complete");
    }
  }
}

TEST(DecodeTable, AllLengthsZeroGiveSymbolZeroAfter15Bits) {
  std::vector<u8> lengths(299, 0);
  DecodeTable t;
  BuildDecodeTable(t, lengths.data(), 299);
  for (u32 peek : {0u, 1u, 0x1234u, 0x8000u, 0xFFFFu}) {
    u32 length;
    EXPECT_EQ(DecodeSymbolBits(t, peek, length), 0u);
    EXPECT_EQ(length, 15u);
  }
}

TEST(DecodeTable, SingleOneBitCode) {
  std::vector<u8> lengths(28, 0);
  lengths[9] = 1;
  DecodeTable t;
  BuildDecodeTable(t, lengths.data(), 28);
  u32 length;
  EXPECT_EQ(DecodeSymbolBits(t, 0x7FFF, length), 9u);
  EXPECT_EQ(length, 1u);
  // A leading 1 lies past the only code: 15 bits, symbol from the zero-filled rest.
  EXPECT_EQ(DecodeSymbolBits(t, 0x8000, length), 0u);
  EXPECT_EQ(length, 15u);
}

TEST(DecodeTable, QuickBitsDependOnTheAlphabet) {
  std::vector<u8> lengths(299, 9);
  DecodeTable t;
  BuildDecodeTable(t, lengths.data(), 299);
  EXPECT_EQ(t.QuickBits, 10u);
  BuildDecodeTable(t, lengths.data(), 60);
  EXPECT_EQ(t.QuickBits, 7u);
}

TEST(DecodeTable, DecodeSymbolConsumesFromTheReader) {
  // Lengths 1, 2, 3, 3 for symbols 0..3: codes 0, 10, 110, 111.
  std::vector<u8> lengths = {1, 2, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  DecodeTable t;
  BuildDecodeTable(t, lengths.data(), 17);
  BitReader r;
  lztest::BitWriter w;
  for (u32 s : {3u, 0u, 2u, 1u, 0u}) {
    u32 code[] = {0, 2, 6, 7};
    w.Put(code[s], lengths[s]);
  }
  auto bytes = w.Bytes();
  std::copy(bytes.begin(), bytes.end(), r.Buffer);
  r.Reset();
  for (u32 s : {3u, 0u, 2u, 1u, 0u}) EXPECT_EQ(DecodeSymbol(r, t), s);
  EXPECT_EQ(r.BytePos * 8 + i32(r.BitPos), 3 + 1 + 3 + 2 + 1);
}

}  // namespace
