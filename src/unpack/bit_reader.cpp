// The bit reader's buffer and the filter-number format.
#include "unpack/bit_reader.h"

#include <cstdlib>
#include <cstring>

#include "base/error_state.h"

BitReader::BitReader() {
  Buffer = static_cast<u8*>(std::malloc(kDataSize + kGuardSize));
  if (Buffer == nullptr) reportMemoryError();
  // The data space is filled before it is read; only the guard bytes need a defined value.
  std::memset(Buffer + kDataSize, 0, kGuardSize);
}

BitReader::~BitReader() { std::free(Buffer); }

u32 ReadFilterNumber(BitReader& reader) {
  u32 v = reader.Peek16();
  switch (v & 0xC000) {
    case 0x0000:
      reader.Skip(6);
      return (v >> 10) & 0xF;
    case 0x4000:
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
