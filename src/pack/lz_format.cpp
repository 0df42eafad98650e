// Derivation of the slot tables from the format's slot counts.
#include "pack/lz_format.h"

namespace lz {
namespace {
FormatTables Build() {
  FormatTables t{};
  static const u8 kLengthBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                     2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
  u32 base = 0;
  // Each slot covers 1 << bits consecutive length codes from its base, so base is the running sum
  // of the earlier widths; the 28 widths total 256, which fills lengthSlotOf exactly.
  for (int i = 0; i < 28; i++) {
    t.lengthBase[i] = base;
    t.lengthExtraBits[i] = kLengthBits[i];
    for (u32 k = 0; k < (1u << kLengthBits[i]); k++) t.lengthSlotOf[base + k] = u8(i);
    base += 1u << kLengthBits[i];
  }
  // Slot counts per extra-bit count 0..18.
  static const u8 kSlotCounts[19] = {4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 14, 0, 12};
  int slot = 0;
  base = 0;
  // The slot counts total 60, one per distance slot; a zero count adds no slot, and later slots
  // still continue from the running base.
  for (int bits = 0; bits < 19; bits++) {
    for (int k = 0; k < kSlotCounts[bits]; k++, slot++) {
      t.distanceBase[slot] = base;
      t.distanceExtraBits[slot] = u8(bits);
      base += 1u << bits;
    }
  }
  static const u32 kShortBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
  static const u8 kShortBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};
  for (int i = 0; i < 8; i++) {
    t.shortBase[i] = kShortBase[i];
    t.shortExtraBits[i] = kShortBits[i];
    for (u32 k = 0; k < (1u << kShortBits[i]); k++) t.shortSlotOf[kShortBase[i] + k] = u8(i);
  }
  return t;
}
}  // namespace

const FormatTables& Tables() {
  // Built on the first call and shared afterwards; a function-local static is initialised once
  // even with concurrent callers.
  static const FormatTables tables = Build();
  return tables;
}

}  // namespace lz
