// BitReader: hands out a packed stream most significant bit first from a fixed buffer.
// It never refills by itself; the owner (the Unpacker, or a filter parser over a private copy
// of record bytes) keeps the read position inside the data with its own margins.
#pragma once
#include "base/types.h"

class BitReader {
 public:
  // 32768 bytes of data space. Peek16 reads three bytes at BytePos with no bounds test, so
  // a peek at the last data byte needs 2 guard bytes; the hot loop loads 4 bytes at a time,
  // so we keep 8 zeroed guard bytes (the extra ones are never read as data).
  static constexpr i32 kDataSize = 32768;
  static constexpr i32 kGuardSize = 8;

  BitReader();
  ~BitReader();
  BitReader(const BitReader&) = delete;
  BitReader& operator=(const BitReader&) = delete;

  void Reset() {
    BytePos = 0;
    BitPos = 0;
  }
  // The next 16 bits of the stream; consumes nothing.
  u32 Peek16() const {
    u32 v = (u32(Buffer[BytePos]) << 16) | (u32(Buffer[BytePos + 1]) << 8) | Buffer[BytePos + 2];
    return (v >> (8 - BitPos)) & 0xFFFF;
  }
  // Callers skip at most 16 bits at a time.
  void Skip(u32 n) {
    BitPos += n;
    BytePos += i32(BitPos >> 3);
    BitPos &= 7;
  }
  void AlignToByte() { Skip((8 - BitPos) & 7); }
  // Reads n bits (1..16) as an unsigned number.
  u32 ReadBits(u32 n) {
    u32 v = Peek16() >> (16 - n);
    Skip(n);
    return v;
  }

  u8* Buffer;
  i32 BytePos = 0;  // byte holding the next unread bit
  u32 BitPos = 0;   // bits of that byte already consumed, 0..7
};

// The variable-length number of filter records and filter byte code: 2 selector bits, then
// 4, 8 (or 8 with a negative marker), 16 or 32 bits.
u32 ReadFilterNumber(BitReader& reader);
