// The system's 8-bit code pages (ANSI and OEM) and its locale text services: conversion to
// and from UTF-16, lead bytes, upper-casing and comparison ignoring case. Whole texts only;
// bounding to a caller's buffer is done above this layer.
#pragma once
#include <string>
#include <string_view>

#include "base/types.h"

namespace os {

enum class CodePage { kAnsi, kOem };

// Characters without a mapping become the code page's default character; bytes without a
// mapping become the code point of the same value. False only when the system fails.
bool WideToCodePage(CodePage cp, std::u16string_view text, std::string& out);
bool CodePageToWide(CodePage cp, std::string_view text, std::u16string& out);

// lead[b] is true when byte b starts a two-byte character of the code page.
void LeadBytes(CodePage cp, bool (&lead)[256]);

// Selects other code pages by their system numbers (1252, 437, 932 ...). Only where the
// program chooses its own code pages (POSIX); false where the system decides, or when a
// number is unknown (nothing changes then).
bool SelectCodePages(u32 ansi, u32 oem);
u32 CodePageNumber(CodePage cp);

// The system's upper-casing of one UTF-16 unit.
char16_t UpperWide(char16_t c);

// Locale comparison ignoring case, punctuation sorting as symbols: -1, 0 or 1.
int CompareNoCaseWide(std::u16string_view a, std::u16string_view b);
int CompareNoCaseAnsi(std::string_view a, std::string_view b);

}  // namespace os
