// BitWriter: the inverse of the decoder's bit input. Bits go out most significant first
// into a growable byte vector; the accumulator keeps at most 31 pending bits between calls.
#pragma once
#include <vector>

#include "base/types.h"

class BitWriter {
 public:
  explicit BitWriter(std::vector<u8>& out) : out_(&out) {}

  // Appends the low `count` bits of `value` (count 0..25), highest first.
  void put(u32 value, u32 count) {
    acc_ = (acc_ << count) | (u64(value) & ((u64(1) << count) - 1));
    pending_ += count;
    while (pending_ >= 8) {
      pending_ -= 8;
      out_->push_back(u8(acc_ >> pending_));
    }
  }
  void putLong(u32 value, u32 count) {  // count up to 32
    if (count > 16) {
      put(value >> 16, count - 16);
      put(value & 0xFFFF, 16);
    } else {
      put(value, count);
    }
  }
  // Pads with zero bits up to the next byte boundary.
  void alignToByte() {
    if (pending_) put(0, 8 - pending_);
  }
  u64 bitCount() const { return u64(out_->size()) * 8 + pending_; }

 private:
  std::vector<u8>* out_;
  u64 acc_ = 0;
  u32 pending_ = 0;
};
