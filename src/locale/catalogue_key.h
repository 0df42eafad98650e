// Keys of the message catalogue: a translation is found by the CRC-32 of its English text,
// so the block needs no message numbers. The kind letter and the dialog name are part of the
// key, so one English text can be translated differently in different places.
#pragma once
#include <array>
#include <string_view>

// The kind letter that starts every key.
enum class TextKind : char {
  kString = 's',  // a text of the string table (LoadText)
  kDialog = '$',  // a text of a dialog, with the dialog's resource name as context
};

// Eight lower-case hexadecimal digits.
using CatalogueKey = std::array<char16_t, 8>;

// CRC-32 over the kind letter, the context and the text, both in the ANSI code page and cut
// at 4095 bytes each, printed with "%08x".
CatalogueKey KeyOf(TextKind kind, std::u16string_view context, std::u16string_view text);
