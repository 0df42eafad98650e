// The password an entry is keyed with. Entries archived on host system 0 (MS-DOS) were keyed
// with the password as it reads after a trip through the OEM code page, so characters the
// code page lacks come back as its substitutes. The code-page conversion belongs to the text
// services above this layer; the caller hands it in.
#pragma once
#include <string_view>

#include "base/types.h"
#include "crypt/key_cache.h"

struct OemConversion {
  // UTF-16 text (terminated) to the OEM code page; on success `out` holds a terminated text
  // of at most `size` bytes. False when it does not fit or cannot be converted.
  bool (*toOem)(const char16_t* text, char* out, size_t size);
  // OEM text (terminated) back to UTF-16; on success a terminated text of at most `size`
  // units.
  bool (*fromOem)(const char* text, char16_t* out, size_t size);
};

constexpr u8 kHostSystemMsDos = 0;

// Writes the entry password into `out` (terminated, at most 127 units) and returns its
// length. Host system 0: the password converted to OEM (at most 128 bytes) and back (at most
// 127 units); should either conversion fail, the password is used unchanged. Any other host
// system: the password itself. Only the first 127 units of `password` count, up to its first
// zero unit. Intermediate buffers are wiped.
size_t EntryPassword(std::u16string_view password, u8 hostSystem, const OemConversion& convert,
                     char16_t out[kPasswordUnits]);
