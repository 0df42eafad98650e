// The name field of a file block in its three forms: the narrow name alone, the wide name as
// UTF-8 (no zero byte, so the reader takes the whole field as UTF-8), or the narrow name, a
// zero byte and the compact encoding of the wide name.
#pragma once
#include <string_view>
#include <vector>

#include "base/types.h"

enum class NameEncoding { kNarrow, kUtf8, kCompact };

// UTF-16 to UTF-8; surrogate pairs become one 4-byte sequence, a lone surrogate is encoded
// as its own code point (the reader's decoder accepts both).
std::vector<u8> EncodeUtf8(std::u16string_view wide);

// False when the name cannot be represented: a zero byte in the narrow name, a zero unit in
// the wide name, or a field longer than 65535 bytes.
[[nodiscard]] bool BuildNameField(NameEncoding encoding, std::string_view narrow,
                                  std::u16string_view wide, std::vector<u8>& field);
