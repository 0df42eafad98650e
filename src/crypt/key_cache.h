// KeyCache: the last four derivations of the process, so that the many headers and files of
// one archive that share a password, salt and version class cost one derivation. Entries are
// replaced in round-robin order. The cache holds passwords and keys; ResetKeyCache wipes it.
#pragma once
#include "base/types.h"

// Password buffers hold 128 UTF-16 units: at most 127 characters and a terminator.
constexpr size_t kPasswordUnits = 128;
constexpr size_t kMaxPasswordLength = kPasswordUnits - 1;
constexpr size_t kSaltSize = 8;
constexpr size_t kKeyCacheEntries = 4;

struct KeyCacheEntry {
  u8 key[16];
  u8 vector[16];
  char16_t password[kPasswordUnits];  // terminated; empty means the entry is unused
  bool saltPresent;
  u8 salt[kSaltSize];
  bool handsOff;
};

struct KeyCache {
  KeyCacheEntry entries[kKeyCacheEntries];
  u32 next;         // the slot the next derivation fills, 0..3
  u64 derivations;  // full derivations run so far (cache misses), for tests and benchmarks
};

// The one process-wide cache.
KeyCache& ProcessKeyCache();

// Wipes every entry and starts again at slot 0 (tests, and a process that wants the
// passwords gone before it ends).
void ResetKeyCache();
