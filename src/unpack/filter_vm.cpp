// The filter machine's memory.
#include "unpack/filter_vm.h"

#include <cstdlib>
#include <cstring>

#include "base/error_state.h"

FilterVM::~FilterVM() { std::free(Memory); }

void FilterVM::EnsureMemory() {
  if (Memory != nullptr) return;
  Memory = static_cast<u8*>(std::malloc(kMemorySize + kGuardSize));
  if (Memory == nullptr) reportMemoryError();
  // The format leaves the contents undefined; defined bytes keep runs reproducible.
  std::memset(Memory, 0, kMemorySize + kGuardSize);
}

void FilterVM::LoadMemory(u32 address, const u8* bytes, u32 size) {
  if (address >= kMemorySize || Memory == nullptr || bytes == Memory + address) return;
  if (size > kMemorySize - address) size = kMemorySize - address;
  std::memmove(Memory + address, bytes, size);
}
