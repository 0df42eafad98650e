// RangeDecoder: the carry-less range decoder of the PPM blocks. It takes its bytes from a
// source with a non-virtual `u8 ReadInputByte()` (the Unpacker, or a memory source in tests),
// so the per-byte fetch inlines into the symbol loop.
#pragma once
#include "base/types.h"

struct RangeDecoder {
  static constexpr u32 kTop = 1u << 24;
  static constexpr u32 kBottom = 1u << 15;

  u32 low = 0;
  u32 code = 0;
  u32 range = 0;
  // The sub-range of the symbol being decoded.
  u32 lowCount = 0;
  u32 highCount = 0;
  u32 scale = 0;

  template <class Source>
  void Init(Source& in) {
    low = 0;
    code = 0;
    range = 0xFFFFFFFFu;
    for (int i = 0; i < 4; i++) code = (code << 8) | in.ReadInputByte();
  }

  // Callers make sure the divided range is not 0 before dividing by it.
  u32 GetCurrentCount() {
    range /= scale;
    return (code - low) / range;
  }
  u32 GetCurrentShiftCount(u32 shift) {
    range >>= shift;
    return (code - low) / range;
  }
  void Decode() {
    low += range * lowCount;
    range *= highCount - lowCount;
  }

  // At most four shifts whenever range >= 1, which Decode keeps true on every path the
  // model can take.
  template <class Source>
  void Normalize(Source& in) {
    for (;;) {
      if ((low ^ (low + range)) >= kTop) {
        if (range >= kBottom) break;
        range = (0u - low) & (kBottom - 1);
      }
      code = (code << 8) | in.ReadInputByte();
      range <<= 8;
      low <<= 8;
    }
  }
};
