#include "crypt/wipe.h"

#include <cstring>

void SecureWipe(void* data, size_t size) {
  if (data == nullptr || size == 0) return;
  std::memset(data, 0, size);
  // The empty asm claims to read the memory, so the stores above cannot be dropped as dead.
  asm volatile("" : : "r"(data) : "memory");
}
