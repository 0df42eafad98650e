// Bit reader over a private copy of filter bytes (a filter record or a program's byte code).
// Reads most significant bit first, like the packed stream. The buffer is zero beyond the
// copied bytes and has a guard tail, so the few bits that one command or one number may read
// past the end of the data come out as zeros instead of stale or foreign memory.
#pragma once
#include "base/types.h"

class FilterCodeReader {
 public:
  static constexpr int kDataSize = 32768;
  // One command reads at most 6 + 1 + 2 x (7 + 34) bits, about 11 bytes, past its first
  // byte; Peek16 touches 2 more.
  static constexpr int kGuard = 32;

  // Copies min(size, kDataSize) bytes and rewinds.
  void Load(const u8* data, size_t size);

  u32 Peek16() const {
    const u8* p = buffer_ + BytePos;
    u32 v = (u32(p[0]) << 16) | (u32(p[1]) << 8) | u32(p[2]);
    return (v >> (8 - BitPos)) & 0xFFFF;
  }
  void Skip(int bits) {
    BitPos += bits;
    BytePos += BitPos >> 3;
    BitPos &= 7;
  }
  u8 ReadByte() {
    u8 v = u8(Peek16() >> 8);
    Skip(8);
    return v;
  }
  // Readers stop at kDataSize; this keeps a hostile caller from walking off the buffer.
  bool Exhausted() const { return BytePos >= kDataSize; }

  i32 BytePos = 0;
  u32 BitPos = 0;

 private:
  u8 buffer_[kDataSize + kGuard];
};

// The variable-length number of filter records and byte code: a two-bit prefix selects a
// 4-bit, 8-bit (or negative 8-bit), 16-bit or 32-bit value.
u32 ReadFilterNumber(FilterCodeReader& reader);
