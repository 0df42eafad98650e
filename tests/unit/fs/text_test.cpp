/*
 * Tests the text conversions: UTF-8 to UTF-16, UTF-16 to and from the system's ANSI and OEM code
 * pages, the lead-byte table used to step through double-byte text, the rotating AnsiScratch
 * buffers and CopyBounded. Destinations are filled with guard units first and checked after each
 * call, to show that nothing is written past the size given. Tests that switch code pages have
 * them restored and the lead-byte table reloaded in CodePageTest::TearDown. Tests that install
 * their own table call InitDbcsTable at the end, so later tests get the system's table back.
 */
#include "fs/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/codepage.h"

namespace {

// Guard units after the destination catch writes past its size.
constexpr char16_t kGuard16 = 0xBEEF;
constexpr char kGuard8 = char(0x5A);

std::u16string Utf8(const std::string& bytes, size_t size) {
  // Four guard units follow the usable size; every unit from index size onward must still be the
  // guard after the call.
  std::vector<char16_t> dest(size + 4, kGuard16);
  // An exact-size heap copy: reading one byte past the text would trip the sanitizer.
  std::unique_ptr<char[]> exact(new char[bytes.size()]);
  bytes.copy(exact.get(), bytes.size());
  // Only size is passed, not dest.size(); the return value is the number of units written, not
  // counting the terminator.
  size_t n = Utf8ToUtf16(std::string_view(exact.get(), bytes.size()), dest.data(), size);
  for (size_t i = size; i < dest.size(); i++) EXPECT_EQ(dest[i], kGuard16) << "wrote past size";
  // Size 0 leaves no room even for a terminator, so dest[0] must stay a guard, which the loop
  // above checks, and the count must be 0.
  if (size == 0) {
    EXPECT_EQ(n, 0u);
    return {};
  }
  // In every other case the terminator sits right after the n units returned.
  EXPECT_EQ(dest[n], 0);
  return std::u16string(dest.data(), n);
}

// As the labels say, decoding stops at a zero byte, at the first malformed or out-of-range
// sequence, or at a character that does not fit, and it keeps everything before that point. A
// four-byte sequence gives two units and is written only whole. With size 2, one unit and the
// terminator, nothing of it appears, while size 3 fits it. Surrogate code points and overlong
// forms are let through.
TEST(Utf8ToUtf16, DecodesAndStopsByTheRules) {
  struct Case {
    const char* what;
    std::string in;
    size_t size;
    std::u16string want;
  } cases[] = {
      {"ascii", "abc", 16, u"abc"},
      {"two-byte", "\xC3\xA9t\xC3\xA9", 16, u"\u00E9t\u00E9"},
      {"three-byte", "\xE2\x82\xAC", 16, u"\u20AC"},
      {"four-byte pair", "\xF0\x9F\x98\x80", 16, u"\xD83D\xDE00"},
      {"pair needs two units", "\xF0\x9F\x98\x80", 2, u""},
      {"pair fits in three", "\xF0\x9F\x98\x80", 3, u"\xD83D\xDE00"},
      {"bad lead byte drops the rest", "abc\xFFxyz", 16, u"abc"},
      {"stray continuation byte", "a\x80z", 16, u"a"},
      {"missing continuation", "a\xE2\x82z", 16, u"a"},
      {"truncated at the end of the text", "ab\xE2\x82", 16, u"ab"},
      {"truncated four-byte at the end", "ab\xF0\x9F\x98", 16, u"ab"},
      {"lead byte F8 and above", "a\xF8\x80\x80\x80\x80", 16, u"a"},
      {"above 10FFFF stops", "a\xF4\x90\x80\x80z", 16, u"a"},
      {"F7 lead above range stops", "a\xF7\xBF\xBF\xBFz", 16, u"a"},
      {"10FFFF passes", "\xF4\x8F\xBF\xBF", 16, u"\xDBFF\xDFFF"},
      {"surrogate code point passes", "\xED\xA0\x80z", 16, u"\xD800z"},
      {"overlong form passes", "\xC1\x81", 16, u"A"},
      {"zero byte ends the text", std::string("ab\0cd", 5), 16, u"ab"},
      {"cut at size - 1", "abcdef", 4, u"abc"},
      {"cut before a two-unit char", "ab\xF0\x9F\x98\x80", 4, u"ab"},
      {"size 1 gives empty", "abc", 1, u""},
      {"size 0 writes nothing", "abc", 0, u""},
      {"empty input", "", 4, u""},
  };
  // The case label is printed with a failure so the row can be found.
  for (const auto& c : cases) EXPECT_EQ(Utf8(c.in, c.size), c.want) << c.what;
}

TEST(Utf8ToUtf16, NulTerminatedFormStopsAtTheTerminator) {
  char16_t dest[8];
  // This overload reads to the source's terminator; three input bytes give two units here.
  EXPECT_EQ(Utf8ToUtf16("x\xC3\xA9", dest, 8), 2u);
  EXPECT_EQ(std::u16string(dest), u"x\u00E9");
  // A null source gives an empty, terminated result and a count of 0.
  EXPECT_EQ(Utf8ToUtf16(static_cast<const char*>(nullptr), dest, 8), 0u);
  EXPECT_EQ(dest[0], 0);
}

// Code pages of the system: 1252 / 437 natively by default and under Wine in an English
// prefix. Tests that need other pages ask the platform whether it lets the program choose.
class CodePageTest : public testing::Test {
 protected:
  // Records the code pages in use before each test, so TearDown can tell whether a test changed
  // them.
  void SetUp() override {
    ansi_ = os::CodePageNumber(os::CodePage::kAnsi);
    oem_ = os::CodePageNumber(os::CodePage::kOem);
  }
  void TearDown() override {
    // The pages are restored only if they differ, and the restore must succeed. The table is
    // reloaded in every case, because a test may have installed a table of its own.
    if (os::CodePageNumber(os::CodePage::kAnsi) != ansi_ ||
        os::CodePageNumber(os::CodePage::kOem) != oem_) {
      EXPECT_TRUE(os::SelectCodePages(ansi_, oem_));
    }
    InitDbcsTable();
  }
  // The tests that check exact byte values rely on these two pages and skip themselves otherwise.
  bool Western() const { return ansi_ == 1252 && oem_ == 437; }
  u32 ansi_ = 0, oem_ = 0;
};

TEST_F(CodePageTest, AnsiRoundTripAndDefaultCharacter) {
  if (!Western()) {
    GTEST_SKIP() << "needs ANSI 1252 and OEM 437";
  }
  char narrow[16];
  // ToAnsi returns true when the whole text fits.
  EXPECT_TRUE(ToAnsi(u"caf\u00E9 \u20AC", narrow, sizeof narrow));
  EXPECT_EQ(std::string(narrow), "caf\xE9 \x80");
  char16_t wide[16];
  EXPECT_TRUE(FromAnsi(narrow, wide, 16));
  EXPECT_EQ(std::u16string(wide), u"caf\u00E9 \u20AC");
  // A character outside the code page becomes the default character.
  EXPECT_TRUE(ToAnsi(u"a\u65E5b", narrow, sizeof narrow));
  EXPECT_EQ(std::string(narrow), "a?b");
}

TEST_F(CodePageTest, ConversionsNeverWritePastTheirSize) {
  char narrow[8];
  std::memset(narrow, kGuard8, sizeof narrow);
  // Size 4 keeps three characters and the terminator and returns false because the text was cut;
  // byte 4 stays a guard. Size 0 below writes nothing and also returns false.
  EXPECT_FALSE(ToAnsi(u"abcdefgh", narrow, 4));
  EXPECT_EQ(std::string(narrow), "abc");
  EXPECT_EQ(narrow[4], kGuard8);
  EXPECT_FALSE(ToAnsi(u"x", narrow, 0));
  EXPECT_EQ(narrow[4], kGuard8);

  char16_t wide[8];
  std::fill(wide, wide + 8, kGuard16);
  // Size 3 leaves room for two units and the terminator.
  EXPECT_FALSE(FromAnsi("abcdefgh", wide, 3));
  EXPECT_EQ(std::u16string(wide), u"ab");
  EXPECT_EQ(wide[3], kGuard16);

  // An unpaired surrogate is a character without a mapping, not an end of text.
  EXPECT_TRUE(ToAnsi(u"a\xD800z", narrow, sizeof narrow));
  EXPECT_EQ(std::string(narrow), "a?z");
  EXPECT_TRUE(ToAnsi(u"a\xDC00", narrow, sizeof narrow));
  EXPECT_EQ(std::string(narrow), "a?");
}

TEST_F(CodePageTest, OemAndAnsiConvertBothWaysInPlace) {
  if (!Western()) {
    GTEST_SKIP() << "needs ANSI 1252 and OEM 437";
  }
  char text[16] = "caf\x82 \x9C";  // OEM 437: e acute, pound sign
  // The Scratch form returns its result in a separate buffer and leaves text unchanged, which is
  // why the in-place OemToAnsi on the next line sees the same input.
  EXPECT_STREQ(OemToAnsiScratch(text), "caf\xE9 \xA3");
  EXPECT_TRUE(OemToAnsi(text, text, sizeof text));
  EXPECT_STREQ(text, "caf\xE9 \xA3");
  EXPECT_TRUE(AnsiToOem(text, text, sizeof text));
  EXPECT_STREQ(text, "caf\x82 \x9C");
  char small[4];
  // A result cut to fit returns false but is still terminated.
  EXPECT_FALSE(AnsiToOem("abcdef", small, sizeof small));
  EXPECT_STREQ(small, "abc");
}

TEST_F(CodePageTest, DoubleByteResultsAreCutOnCharacterBoundaries) {
  // SelectCodePages returns false where the platform does not let the program choose. When it
  // succeeds, the lead-byte table must be rebuilt for the new pages before it is used.
  if (!os::SelectCodePages(932, 932)) {
    GTEST_SKIP() << "the system chooses the code pages";
  }
  InitDbcsTable();
  EXPECT_TRUE(Dbcs().inUse);
  EXPECT_TRUE(Dbcs().lead[0x82]);
  EXPECT_FALSE(Dbcs().lead[u8('a')]);
  char narrow[8];
  std::memset(narrow, kGuard8, sizeof narrow);
  // Two characters of two bytes each; four bytes and a terminator do not fit in 4.
  EXPECT_FALSE(ToAnsi(u"\u65E5\u672C", narrow, 4));
  EXPECT_EQ(std::string(narrow), "\x93\xFA");
  EXPECT_EQ(narrow[4], kGuard8);
  EXPECT_TRUE(ToAnsi(u"\u65E5\u672C", narrow, 5));
  EXPECT_EQ(std::string(narrow), "\x93\xFA\x96\x7B");
  char16_t wide[8];
  EXPECT_TRUE(FromAnsi(narrow, wide, 8));
  EXPECT_EQ(std::u16string(wide), u"\u65E5\u672C");
  // A lead byte without its trail byte at the end does not run over the terminator.
  EXPECT_TRUE(FromAnsi("a\x93", wide, 8));
  EXPECT_EQ(wide[0], u'a');
  char copy[4];
  // Size 3 has room for two bytes, but the pair after 'a' does not fit whole, so only "a" is kept
  // and no lead byte is left without its trail byte.
  CopyBounded(copy, "a\x93\xFA", 3);
  EXPECT_STREQ(copy, "a");
}

TEST(Dbcs, NextCharStepsOverPairsButNeverOverTheTerminator) {
  DbcsTable t;
  // SetDbcsTable installs this one-lead-byte table for the whole process until InitDbcsTable
  // reloads the system's table.
  t.lead[0x81] = true;
  t.inUse = true;
  SetDbcsTable(t);
  const char text[] = "a\x81\\b\x81";
  const char* p = text;
  std::vector<int> steps;
  // The bytes are 'a', a lead byte with a backslash as its trail byte, 'b', and a lone lead byte
  // just before the terminator. That lone byte steps by 1, not 2.
  while (*p) {
    const char* q = NextChar(p);
    steps.push_back(int(q - p));
    p = q;
  }
  EXPECT_EQ(steps, (std::vector<int>{1, 2, 1, 1}));  // the pair hides a backslash trail byte
  // At the terminator NextChar returns p itself, so callers that loop on it stop there.
  EXPECT_EQ(NextChar(p), p);
  // With inUse false the table is switched off, and IsLeadByte reports false even for a byte
  // marked as a lead byte.
  t.inUse = false;
  SetDbcsTable(t);
  EXPECT_FALSE(IsLeadByte('\x81'));
  InitDbcsTable();
}

TEST(AnsiScratch, FourRotatingBuffers) {
  const char16_t* r[5];
  const char* in[5] = {"one", "two", "three", "four", "five"};
  // Each call returns the next of four buffers in turn, so a result stays valid only until four
  // more calls have been made.
  for (int i = 0; i < 5; i++) r[i] = AnsiScratch(in[i]);
  EXPECT_EQ(std::u16string(r[1]), u"two");
  EXPECT_EQ(std::u16string(r[2]), u"three");
  EXPECT_EQ(std::u16string(r[3]), u"four");
  EXPECT_EQ(r[0], r[4]);  // the fifth call reuses the first buffer
  EXPECT_EQ(std::u16string(r[4]), u"five");
  std::string longText(3000, 'x');
  // Input longer than the buffer is cut to 1023 units.
  EXPECT_EQ(std::u16string(AnsiScratch(longText.c_str())).size(), 1023u);
}

TEST(CopyBounded, CopiesAtMostSizeMinusOne) {
  char n[6];
  std::memset(n, kGuard8, sizeof n);
  // Size 4 copies three characters and the terminator; n[4] stays a guard. Size 0 below writes
  // nothing, so the earlier "abc" remains.
  CopyBounded(n, "abcdef", 4);
  EXPECT_STREQ(n, "abc");
  EXPECT_EQ(n[4], kGuard8);
  CopyBounded(n, "zz", 0);
  EXPECT_STREQ(n, "abc");
  char16_t w[6];
  CopyBounded(w, u"abcdef", 6);
  EXPECT_EQ(std::u16string(w), u"abcde");
  // A null source gives an empty text.
  CopyBounded(w, nullptr, 6);
  EXPECT_EQ(w[0], 0);
}

}  // namespace
