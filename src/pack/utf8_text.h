// UTF-8 as the packer meets it: file names and script files on the packing machine. Decoding
// is strict (no overlong forms, no surrogates, nothing past 10FFFFh), so a name that is not
// clean UTF-8 is refused instead of being stored as something else.
#pragma once
#include <string>
#include <string_view>

#include "base/types.h"

// The code point at p[i] (strictly); moves `i` past it. False for a malformed sequence.
[[nodiscard]] bool NextUtf8CodePoint(const u8* p, size_t size, size_t& i, u32& cp);

[[nodiscard]] bool DecodeUtf8Strict(std::string_view text, std::u16string& out);
std::string ToUtf8(std::u16string_view text);
