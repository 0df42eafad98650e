/*
 * Checks EntryPassword, which takes a UTF-16 password and a host system byte and writes the
 * result, zero-terminated, into a buffer of kPasswordUnits units, returning its length. The
 * conversion is passed in as an OemConversion pair of function pointers. The pair used here maps
 * ASCII to itself and everything else to '?', so a '?' in a result shows that the password went to
 * the OEM code page and back.
 */
#include "crypt/entry_password.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A stand-in OEM code page: ASCII as itself, every other character as '?'.
bool FakeToOem(const char16_t* text, char* out, size_t size) {
  size_t n = 0;
  for (; text[n] != 0; n++) {
    // Fails when the text plus its terminator would not fit; with size 1 even a one-character text
    // returns false.
    if (n + 1 >= size) return false;
    out[n] = text[n] < 0x80 ? char(text[n]) : '?';
  }
  out[n] = 0;
  return true;
}
bool FakeFromOem(const char* text, char16_t* out, size_t size) {
  size_t n = 0;
  for (; text[n] != 0; n++) {
    if (n + 1 >= size) return false;
    out[n] = char16_t(u8(text[n]));
  }
  out[n] = 0;
  return true;
}
bool Fails(const char16_t*, char* out, size_t) {
  out[0] = 0;
  return false;
}

const OemConversion kFake{FakeToOem, FakeFromOem};

std::u16string Entry(std::u16string_view pw, u8 host, const OemConversion& conv = kFake) {
  char16_t out[kPasswordUnits];
  size_t n = EntryPassword(pw, host, conv, out);
  // The returned count must point at a zero unit, so the result is zero-terminated right at n.
  EXPECT_EQ(out[n], 0);
  return std::u16string(out, n);
}

struct EntryCase {
  std::u16string password;
  u8 hostSystem;
  std::u16string expected;
};

TEST(EntryPassword, HostSystemZeroGoesThroughTheOemCodePage) {
  const EntryCase cases[] = {
      {u"plain", 0, u"plain"},
      {u"p\u00E4ss\u263A", 0, u"p?ss?"},
      {u"p\u00E4ss\u263A", 2, u"p\u00E4ss\u263A"},  // other host systems: unchanged
      {u"p\u00E4ss\u263A", 3, u"p\u00E4ss\u263A"},
      {u"", 0, u""},
  };
  for (const auto& c : cases) EXPECT_EQ(Entry(c.password, c.hostSystem), c.expected);
}

TEST(EntryPassword, AFailedConversionKeepsThePassword) {
  // A converter that reports failure, and a pair of null pointers, both leave the password
  // unchanged even for host system 0.
  EXPECT_EQ(Entry(u"p\u00E4ss", 0, OemConversion{Fails, FakeFromOem}), u"p\u00E4ss");
  EXPECT_EQ(Entry(u"p\u00E4ss", 0, OemConversion{nullptr, nullptr}), u"p\u00E4ss");
}

TEST(EntryPassword, AtMost127Units) {
  const std::u16string longer(200, u'\u00E9');
  // 200 units are cut to 127; for host 0 the fake code page then turns each é into '?'.
  EXPECT_EQ(Entry(longer, 2), std::u16string(127, u'\u00E9'));
  EXPECT_EQ(Entry(longer, 0), std::u16string(127, u'?'));
}

}  // namespace
