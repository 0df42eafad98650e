// The encoder's slot lookups against the decoder's tables, and canonical codes that the
// decoder's DecodeTable reads back symbol for symbol.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pack/bit_writer.h"
#include "pack/huffman_encoder.h"
#include "pack/lz_format.h"
#include "unpack/decode_table.h"
#include "unpack/lz_tables.h"

namespace {

// Linear reference for DistanceSlot: the last slot whose base is at most distance - 1. So a
// distance equal to DistanceBase[i] still falls in slot i - 1. Distances start at 1.
u32 SlotBySearch(u32 distance) {
  u32 slot = 0;
  while (slot + 1 < kDistanceSlots && DistanceBase[slot + 1] <= distance - 1) slot++;
  return slot;
}

TEST(LzFormat, SlotTablesMatchTheDecoder) {
  const lz::FormatTables& t = lz::Tables();
  // 28 length slots, every distance slot and 8 short-distance slots must equal the decoder's
  // tables.
  for (int i = 0; i < 28; i++) {
    EXPECT_EQ(t.lengthBase[i], LengthBase[i]);
    EXPECT_EQ(t.lengthExtraBits[i], LengthExtraBits[i]);
  }
  for (u32 i = 0; i < kDistanceSlots; i++) {
    EXPECT_EQ(t.distanceBase[i], DistanceBase[i]);
    EXPECT_EQ(t.distanceExtraBits[i], kDistanceSlotTables.extraBits[i]);
  }
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(t.shortBase[i], ShortDistanceBase[i]);
    EXPECT_EQ(t.shortExtraBits[i], ShortDistanceExtraBits[i]);
  }
}

TEST(LzFormat, DistanceSlotAtEverySlotEdgeAndBetween) {
  std::vector<u32> distances = {1, 2, 3, 4, 5, lz::kMaxDistance, lz::kWindowSize};
  for (u32 i = 1; i < kDistanceSlots; i++) {
    distances.push_back(DistanceBase[i]);      // last of the slot before
    distances.push_back(DistanceBase[i] + 1);  // first of this slot
    distances.push_back(DistanceBase[i] + 2);
  }
  std::mt19937 rng(5);
  // On top of the slot edges, 20000 random distances from 1 to kWindowSize.
  for (int i = 0; i < 20000; i++) distances.push_back(1 + rng() % lz::kWindowSize);
  for (u32 d : distances) ASSERT_EQ(lz::DistanceSlot(d), SlotBySearch(d)) << "distance " << d;
}

TEST(LzFormat, LengthSlotCoversEveryLengthCode) {
  const lz::FormatTables& t = lz::Tables();
  // Every length code must lie in its slot: at least the base, and less than the base plus 2 to
  // the power of the extra bits.
  for (u32 lc = 0; lc <= lz::kMaxLengthCode; lc++) {
    u32 s = lz::LengthSlot(lc);
    ASSERT_GE(lc, t.lengthBase[s]);
    ASSERT_LT(lc - t.lengthBase[s], 1u << t.lengthExtraBits[s]);
  }
}

// Codes written with AssignCodes come back through the decoder's table.
void ExpectDecodes(const std::vector<u32>& counts, int maxLen = lz::kMaxCodeLength) {
  int n = int(counts.size());
  std::vector<u8> lengths(n);
  BuildCodeLengths(counts.data(), n, maxLen, lengths.data());
  double kraft = 0;
  int used = 0;
  for (int i = 0; i < n; i++) {
    ASSERT_LE(lengths[i], maxLen);
    // A symbol gets a code exactly when its count is nonzero.
    ASSERT_EQ(lengths[i] == 0, counts[i] == 0) << "symbol " << i;
    if (lengths[i]) kraft += 1.0 / double(1u << lengths[i]), used++;
  }
  // The Kraft sum is checked only with two or more used symbols, because a lone symbol of length 1
  // sums to one half.
  if (used > 1) {
    EXPECT_DOUBLE_EQ(kraft, 1.0);  // complete: no pattern decodes to nothing
  }
  std::vector<u16> codes(n);
  AssignCodes(lengths.data(), n, codes.data());
  std::vector<u8> stream;
  BitWriter w(stream);
  std::vector<u32> sent;
  // Every coded symbol is written once, in symbol order, and recorded so it can be checked on the
  // way back.
  for (int i = 0; i < n; i++)
    if (lengths[i]) {
      w.put(codes[i], lengths[i]);
      sent.push_back(u32(i));
    }
  w.alignToByte();
  // Four padding bytes keep the three-byte read below inside the buffer at the end of the stream.
  stream.resize(stream.size() + 4);
  DecodeTable table{};
  BuildDecodeTable(table, lengths.data(), u32(n));
  u64 bitPos = 0;
  for (u32 s : sent) {
    u32 at = u32(bitPos / 8);
    // Reads 24 bits MSB first and keeps the 16 that start at bitPos. For bitPos 11: at = 1, and
    // the shift of 5 leaves stream bits 11 to 26.
    u32 v = (u32(stream[at]) << 16) | (u32(stream[at + 1]) << 8) | stream[at + 2];
    u32 peek = (v >> (8 - bitPos % 8)) & 0xFFFF;
    u32 len = 0;
    // DecodeSymbolBits returns the symbol and sets len to its code length, which advances the bit
    // position.
    ASSERT_EQ(DecodeSymbolBits(table, peek, len), s);
    ASSERT_EQ(len, lengths[s]);
    bitPos += len;
  }
}

TEST(HuffmanEncoder, CodesReadBackThroughTheDecoder) {
  ExpectDecodes({0, 0, 5, 0});                 // one symbol: length 1
  ExpectDecodes({1, 1});                       // two symbols
  ExpectDecodes(std::vector<u32>(299, 1));     // flat main table
  std::vector<u32> skewed(299);
  std::mt19937 rng(3);
  for (auto& c : skewed) c = rng() % 3 ? rng() % 100000 : 0;
  ExpectDecodes(skewed);
}

TEST(HuffmanEncoder, LengthsStayWithinFifteenBits) {
  // Fibonacci counts want codes as long as the alphabet.
  std::vector<u32> fib(40);
  fib[0] = fib[1] = 1;
  for (size_t i = 2; i < fib.size(); i++) fib[i] = fib[i - 1] + fib[i - 2];
  ExpectDecodes(fib);
  std::vector<u32> cl(20);
  for (size_t i = 0; i < cl.size(); i++) cl[i] = 1u << i;
  ExpectDecodes(cl);
}

}  // namespace
