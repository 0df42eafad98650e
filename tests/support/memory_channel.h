// An UnpackChannel over memory: packed input from a byte vector, output into another.
#pragma once
#include <vector>

#include "unpack/unpack_channel.h"

class MemoryChannel : public UnpackChannel {
 public:
  explicit MemoryChannel(std::vector<u8> packed = {}, int maxRead = 1 << 30)
      : packed_(std::move(packed)), maxRead_(maxRead) {}
  // New input for the next file of a decoder that keeps its state; the output starts empty.
  void load(std::vector<u8> packed) {
    packed_ = std::move(packed);
    pos_ = 0;
    output.clear();
  }
  int readPacked(u8* buffer, int count) override {
    size_t n = packed_.size() - pos_;
    if (size_t(count) < n) n = size_t(count);
    if (size_t(maxRead_) < n) n = size_t(maxRead_);
    for (size_t i = 0; i < n; i++) buffer[i] = packed_[pos_ + i];
    pos_ += n;
    return int(n);
  }
  void writeUnpacked(const u8* buffer, size_t count) override {
    output.insert(output.end(), buffer, buffer + count);
  }
  size_t consumed() const { return pos_; }
  std::vector<u8> output;

 private:
  std::vector<u8> packed_;
  size_t pos_ = 0;
  int maxRead_;
};
