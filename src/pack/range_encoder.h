// RangeEncoder: the carry-less range encoder that mirrors the PPM blocks' RangeDecoder. It
// appends whole bytes to a growable buffer; Flush writes the four bytes that let the decoder
// finish the last symbol.
#pragma once
#include "base/dyn_array.h"
#include "base/types.h"

class RangeEncoder {
 public:
  static constexpr u32 kTop = 1u << 24;
  static constexpr u32 kBottom = 1u << 15;

  explicit RangeEncoder(DynArray<u8>& out) : out_(out) {}

  void Init() {
    low_ = 0;
    range_ = 0xFFFFFFFFu;
  }
  void Encode(u32 lowCount, u32 highCount, u32 scale) {
    range_ /= scale;
    low_ += lowCount * range_;
    range_ *= highCount - lowCount;
  }
  void EncodeShift(u32 lowCount, u32 highCount, u32 shift) {
    range_ >>= shift;
    low_ += lowCount * range_;
    range_ *= highCount - lowCount;
  }
  void Normalize() {
    for (;;) {
      if ((low_ ^ (low_ + range_)) >= kTop) {
        if (range_ >= kBottom) break;
        range_ = (0u - low_) & (kBottom - 1);
      }
      out_.push_back(u8(low_ >> 24));
      range_ <<= 8;
      low_ <<= 8;
    }
  }
  // Coder position, for a trial that may be taken back (the caller truncates the output).
  struct Position {
    u32 low, range;
  };
  Position position() const { return {low_, range_}; }
  void restore(Position p) {
    low_ = p.low;
    range_ = p.range;
  }

  void Flush() {
    for (int i = 0; i < 4; i++) {
      out_.push_back(u8(low_ >> 24));
      low_ <<= 8;
    }
  }

 private:
  DynArray<u8>& out_;
  u32 low_ = 0;
  u32 range_ = 0xFFFFFFFFu;
};
