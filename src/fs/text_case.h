// Comparison ignoring case, upper-casing and the small character tests of the script and
// name parsers.
#pragma once
#include <string_view>

#include "base/types.h"

// The system's locale comparison ignoring case: -1, 0 or 1.
int CompareNoCase(std::string_view a, std::string_view b);
int CompareNoCase(std::u16string_view a, std::u16string_view b);
// The same over at most n characters of each text.
int CompareNoCaseN(std::string_view a, std::string_view b, size_t n);
int CompareNoCaseN(std::u16string_view a, std::u16string_view b, size_t n);

// 'i' always becomes 'I', whatever the locale (a Turkish one would give a dotted capital);
// every other character is upper-cased by the system.
char16_t UpperChar(char16_t c);

inline bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
inline bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Digits from the start up to the first non-digit; no sign; no digits give 0. Wraps
// modulo 2^64 rather than failing on absurdly long digit runs.
u64 ParseDecimal(std::u16string_view text);
u64 ParseDecimal(std::string_view text);
// Decimal digits of value, most significant first, terminated; cut to size - 1 units.
void FormatDecimal(u64 value, char16_t* dest, size_t size);
