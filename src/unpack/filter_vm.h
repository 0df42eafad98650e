// FilterVM: the machine that filter programs run on. Its memory is allocated on first use and
// kept, never cleared, for the Unpacker's lifetime. Only the memory and its loader are here
// so far; compiling and running byte code are not.
#pragma once
#include "base/types.h"
#include "unpack/bit_reader.h"

class FilterVM {
 public:
  // 40000h addressable bytes plus 4 guard bytes, so a 32-bit access at 3FFFFh stays inside.
  static constexpr u32 kMemorySize = 0x40000;
  static constexpr u32 kMemoryMask = kMemorySize - 1;
  static constexpr u32 kGuardSize = 4;

  FilterVM() = default;
  ~FilterVM();
  FilterVM(const FilterVM&) = delete;
  FilterVM& operator=(const FilterVM&) = delete;

  void EnsureMemory();
  // Copies min(size, 40000h - address) bytes to `address`; nothing when address is out of
  // range. The source may already lie in the machine's memory, overlapping the target.
  void LoadMemory(u32 address, const u8* bytes, u32 size);

  BitReader CodeReader;
  u8* Memory = nullptr;
  u32 R[8] = {};
  u32 Flags = 0;
};
