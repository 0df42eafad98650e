// Filter byte reader and the variable-length number format.
#include "unpack/filter_code_reader.h"

#include <cstring>

void FilterCodeReader::Load(const u8* data, size_t size) {
  size_t n = size < size_t(kDataSize) ? size : size_t(kDataSize);
  if (n) std::memcpy(buffer_, data, n);
  // The rest of the buffer, guard included, is zeroed, so bits read past the copied data come out
  // as zeros. A size over kDataSize is cut to kDataSize.
  std::memset(buffer_ + n, 0, sizeof(buffer_) - n);
  BytePos = 0;
  BitPos = 0;
}

u32 ReadFilterNumber(FilterCodeReader& reader) {
  u32 v = reader.Peek16();
  switch (v & 0xC000) {
    case 0:
      reader.Skip(6);
      return (v >> 10) & 0xF;
    case 0x4000:
      // Four zero bits after the selector mark a negative 8-bit value. For example, peek 40F0h
      // uses 14 bits and gives FFFFFF3Ch.
      if ((v & 0x3C00) == 0) {
        reader.Skip(14);
        return 0xFFFFFF00u | ((v >> 2) & 0xFF);
      }
      reader.Skip(10);
      return (v >> 6) & 0xFF;
    case 0x8000:
      reader.Skip(2);
      v = reader.Peek16();
      reader.Skip(16);
      return v;
    default: {
      reader.Skip(2);
      u32 high = reader.Peek16();
      reader.Skip(16);
      u32 low = reader.Peek16();
      reader.Skip(16);
      return (high << 16) | low;
    }
  }
}
