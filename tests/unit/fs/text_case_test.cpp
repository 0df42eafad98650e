/*
 * Tests the case-insensitive comparisons, upper-casing, character classes and decimal helpers, in
 * both narrow and UTF-16 form where both exist. CompareNoCase returns -1, 0 or 1, and a text that
 * is a prefix of another sorts first. CompareNoCaseN looks at no more than n characters.
 * ParseDecimal reads only leading ASCII digits and gives 0 when none lead. FormatDecimal writes at
 * most size - 1 digits and a terminator.
 */
#include "fs/text_case.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CompareNoCase, IgnoresCaseInBothForms) {
  EXPECT_EQ(CompareNoCase("README.TXT", "readme.txt"), 0);
  EXPECT_EQ(CompareNoCase(u"Setup.EXE", u"setup.exe"), 0);
  EXPECT_EQ(CompareNoCase(u"\u00C9T\u00C9", u"\u00E9t\u00E9"), 0);
  EXPECT_EQ(CompareNoCase("abc", "abd"), -1);
  EXPECT_EQ(CompareNoCase(u"abd", u"ABC"), 1);
  EXPECT_EQ(CompareNoCase("ab", "abc"), -1);
  EXPECT_EQ(CompareNoCase(u"", u""), 0);
}

TEST(CompareNoCase, BoundedFormComparesAtMostNCharacters) {
  // With n = 6, only the six leading characters count, and both texts have the same six, ignoring
  // case; what follows them is never compared.
  EXPECT_EQ(CompareNoCaseN(u"__VYK_x", u"__vyk_abc", 6), 0);
  EXPECT_EQ(CompareNoCaseN("__VYK_x", "__vyk_abc", 6), 0);
  // Here the first text ends before six characters, so it differs from the longer one even though
  // it is a prefix of it.
  EXPECT_NE(CompareNoCaseN(u"__vy", u"__vyk_", 6), 0);
  EXPECT_NE(CompareNoCaseN("__vy", "__vyk_", 6), 0);
  EXPECT_EQ(CompareNoCaseN("abc", "ABD", 2), 0);
  EXPECT_EQ(CompareNoCaseN(u"abc", u"xyz", 0), 0);
}

TEST(UpperChar, DottedSmallIAlwaysBecomesPlainCapitalI) {
  EXPECT_EQ(UpperChar(u'i'), u'I');
  EXPECT_EQ(UpperChar(u'a'), u'A');
  EXPECT_EQ(UpperChar(u'Z'), u'Z');
  EXPECT_EQ(UpperChar(u'1'), u'1');
  EXPECT_EQ(UpperChar(u'\u00E9'), u'\u00C9');
  EXPECT_EQ(UpperChar(u'\u044F'), u'\u042F');
}

TEST(CharacterTests, DigitsAndBlanksOnly) {
  EXPECT_TRUE(IsDigit(u'0'));
  EXPECT_TRUE(IsDigit(u'9'));
  EXPECT_FALSE(IsDigit(u'\u0661'));  // Arabic-Indic one is not a digit here
  EXPECT_TRUE(IsBlank(u' '));
  EXPECT_TRUE(IsBlank(u'\t'));
  EXPECT_FALSE(IsBlank(u'\n'));
  EXPECT_FALSE(IsBlank(u'\u00A0'));
}

TEST(Decimal, ParseAndFormat) {
  struct Case {
    std::u16string in;
    u64 want;
  } cases[] = {{u"123", 123}, {u"007x9", 7}, {u"-5", 0}, {u"", 0}, {u" 5", 0},
               {u"18446744073709551615", 18446744073709551615ull}};
  for (const auto& c : cases) {
    EXPECT_EQ(ParseDecimal(c.in), c.want);
    EXPECT_EQ(ParseDecimal(std::string(c.in.begin(), c.in.end())), c.want);
  }
  char16_t buf[24];
  FormatDecimal(0, buf, 24);
  EXPECT_EQ(std::u16string(buf), u"0");
  FormatDecimal(18446744073709551615ull, buf, 24);
  EXPECT_EQ(std::u16string(buf), u"18446744073709551615");
  // A size of 3 leaves room for two digits and the terminator, so 12345 keeps only its leading
  // "12".
  FormatDecimal(12345, buf, 3);
  EXPECT_EQ(std::u16string(buf), u"12");
}

}  // namespace
