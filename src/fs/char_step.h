// Stepping through text one character at a time in either form, for the templates of the
// name layer: a double-byte pair is one character of 8-bit text, a unit one of UTF-16.
#pragma once
#include <string_view>

#include "fs/text.h"

inline const char* Step(const char* p) { return NextChar(p); }
inline const char16_t* Step(const char16_t* p) { return *p ? p + 1 : p; }
inline bool IsSingle(char c) { return !IsLeadByte(c); }
inline bool IsSingle(char16_t) { return true; }

template <class C>
size_t Length(const C* text) {
  return std::basic_string_view<C>(text).size();
}

// Copies at most n units of `text` (n on a character boundary), and at most size - 1 of
// them without splitting a character; terminates. size 0 does nothing.
template <class C>
void CopyPrefix(C* dest, const C* text, size_t n, size_t size) {
  if (size == 0) return;
  size_t limit = n < size - 1 ? n : size - 1;
  size_t k = 0;
  for (const C* p = text; *p && size_t(p - text) < limit;) {
    const C* q = Step(p);
    if (size_t(q - text) > limit) break;
    p = q;
    k = size_t(q - text);
  }
  for (size_t i = 0; i < k; i++) dest[i] = text[i];
  dest[k] = 0;
}
