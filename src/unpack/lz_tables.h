// Constant slot tables of the LZ stream: match lengths, match distances and short distances.
// The distance slots are derived from their extra-bit counts as the format defines them.
#pragma once
#include <array>

#include "base/types.h"

constexpr u8 LengthBase[28] = {0,  1,  2,  3,  4,  5,  6,  7,  8,   10,  12,  14,  16,  20,
                               24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
constexpr u8 LengthExtraBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                    2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};

constexpr u8 ShortDistanceBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
constexpr u8 ShortDistanceExtraBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

// How many distance slots have 0, 1, ..., 18 extra bits.
constexpr u8 DistanceSlotCounts[19] = {4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 14, 0, 12};
constexpr u32 kDistanceSlots = 60;

struct DistanceSlotTables {
  std::array<u32, kDistanceSlots> base{};
  std::array<u8, kDistanceSlots> extraBits{};
};

// Each slot's base is the running sum of 2^extra over the slots before it.
constexpr DistanceSlotTables MakeDistanceSlots() {
  DistanceSlotTables t;
  u32 slot = 0, base = 0;
  for (u32 bits = 0; bits < 19; bits++) {
    for (u32 n = 0; n < DistanceSlotCounts[bits]; n++, slot++) {
      t.base[slot] = base;
      t.extraBits[slot] = u8(bits);
      base += 1u << bits;
    }
  }
  return t;
}

inline constexpr DistanceSlotTables kDistanceSlotTables = MakeDistanceSlots();
inline constexpr const std::array<u32, kDistanceSlots>& DistanceBase = kDistanceSlotTables.base;
inline constexpr const std::array<u8, kDistanceSlots>& DistanceExtraBits =
    kDistanceSlotTables.extraBits;

static_assert(DistanceBase[4] == 4 && DistanceBase[6] == 8 && DistanceExtraBits[7] == 2);
static_assert(DistanceBase[32] == 0x10000 && DistanceBase[33] == 0x18000);
static_assert(DistanceBase[34] == 0x20000 && DistanceBase[47] == 0xF0000 &&
              DistanceExtraBits[47] == 16);
static_assert(DistanceBase[48] == 0x100000 && DistanceBase[59] == 0x3C0000 &&
              DistanceExtraBits[59] == 18);
// The largest distance, slot 59 with all extra bits set, is exactly the window size.
static_assert(DistanceBase[59] + 1 + (1u << 18) - 1 == 0x400000);
