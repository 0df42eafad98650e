// The audio filter's predictor for one channel: the next byte from the last byte and three
// deltas, with weights that move every 32 bytes towards the delta that would have erred
// least. The filter stores prediction minus byte; encoder and decoder share this state.
#pragma once
#include <cstdint>

#include "base/types.h"

class AudioPredictor {
 public:
  u32 predict() {
    d3_ = d2_;
    d2_ = prevDelta_ - d1_;
    d1_ = prevDelta_;
    return ((8 * prevByte_ + u32(k1_ * d1_) + u32(k2_ * d2_) + u32(k3_ * d3_)) >> 3) & 0xFF;
  }
  // After predict(): the channel's actual byte and the residue stored for it.
  void update(u32 actual, u32 residue) {
    prevDelta_ = std::int8_t(u8(actual - prevByte_));
    prevByte_ = actual & 0xFF;
    i32 v = i32(std::int8_t(u8(residue))) * 8;
    err_[0] += u32(Abs(v));
    err_[1] += u32(Abs(v - d1_));
    err_[2] += u32(Abs(v + d1_));
    err_[3] += u32(Abs(v - d2_));
    err_[4] += u32(Abs(v + d2_));
    err_[5] += u32(Abs(v - d3_));
    err_[6] += u32(Abs(v + d3_));
    if ((count_++ & 31) != 0) return;
    u32 best = 0, min = err_[0];
    for (u32 e = 1; e < 7; e++)
      if (err_[e] < min) min = err_[best = e];
    for (u32& e : err_) e = 0;
    switch (best) {
      case 1: if (k1_ >= -16) k1_--; break;
      case 2: if (k1_ < 16) k1_++; break;
      case 3: if (k2_ >= -16) k2_--; break;
      case 4: if (k2_ < 16) k2_++; break;
      case 5: if (k3_ >= -16) k3_--; break;
      case 6: if (k3_ < 16) k3_++; break;
      default: break;
    }
  }

 private:
  static i32 Abs(i32 v) { return v < 0 ? -v : v; }

  u32 prevByte_ = 0;
  i32 prevDelta_ = 0, d1_ = 0, d2_ = 0, d3_ = 0, k1_ = 0, k2_ = 0, k3_ = 0;
  u32 err_[7] = {};
  u32 count_ = 0;
};
