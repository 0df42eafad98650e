/*
 * Wraps the platform's case-insensitive comparison and upper-casing for both text forms. It also
 * parses and formats unsigned 64-bit decimal numbers.
 */
#include "fs/text_case.h"

#include "platform/codepage.h"

int CompareNoCase(std::string_view a, std::string_view b) { return os::CompareNoCaseAnsi(a, b); }

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  return os::CompareNoCaseWide(a, b);
}

// The 8-bit form also stops at each text's own end: n alone as the length of both would
// read past the shorter text.
int CompareNoCaseN(std::string_view a, std::string_view b, size_t n) {
  return os::CompareNoCaseAnsi(a.substr(0, n), b.substr(0, n));
}

int CompareNoCaseN(std::u16string_view a, std::u16string_view b, size_t n) {
  return os::CompareNoCaseWide(a.substr(0, n), b.substr(0, n));
}

char16_t UpperChar(char16_t c) { return c == u'i' ? u'I' : os::UpperWide(c); }

namespace {
template <class View>
u64 ParseDigits(View text) {
  u64 v = 0;
  for (auto c : text) {
    // "12a3" gives 12 and an empty text gives 0.
    if (c < '0' || c > '9') break;
    v = v * 10 + u64(c - '0');
  }
  return v;
}
}  // namespace

u64 ParseDecimal(std::u16string_view text) { return ParseDigits(text); }
u64 ParseDecimal(std::string_view text) { return ParseDigits(text); }

void FormatDecimal(u64 value, char16_t* dest, size_t size) {
  if (size == 0) return;
  char16_t digits[20];
  size_t n = 0;
  // do-while writes "0" for a zero value; 20 slots hold the 20 digits of the largest u64.
  do {
    digits[n++] = char16_t(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  size_t k = 0;
  while (n > 0 && k + 1 < size) dest[k++] = digits[--n];
  dest[k] = 0;
}
