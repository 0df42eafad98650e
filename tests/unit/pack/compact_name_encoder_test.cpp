#include "pack/compact_name_encoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "archive/block_format.h"
#include "archive/name_decoder.h"

namespace {

std::u16string Decode(const std::string& narrow, const std::vector<u8>& encoded) {
  // The decoder sees the narrow name as the field holds it: name, zero, encoding.
  std::vector<u8> field(narrow.begin(), narrow.end());
  field.push_back(0);
  field.insert(field.end(), encoded.begin(), encoded.end());
  char16_t out[kNameSize];
  NameDecoder d;
  size_t n = d.decode(field.data(), field.size(), encoded.data(), encoded.size(), encoded.size(),
                      out, kNameSize);
  return std::u16string(out, n);
}

// Two bytes per unit plus flag bytes and the high byte: what an encoder without any cheaper
// form would need.
size_t NaiveSize(size_t units) { return 1 + 2 * units + (units + 3) / 4; }

TEST(CompactNameEncoder, NarrowEqualToWideIsOneRunPer129Units) {
  std::string narrow = "Setup Files/readme.txt";
  std::u16string wide(narrow.begin(), narrow.end());
  std::vector<u8> e = EncodeCompactName(narrow, wide);
  EXPECT_EQ(Decode(narrow, e), wide);
  EXPECT_EQ(e.size(), 3u);  // high byte, flag byte, run length

  std::string longNarrow(300, 'z');
  std::u16string longWide(300, u'z');
  e = EncodeCompactName(longNarrow, longWide);
  EXPECT_EQ(Decode(longNarrow, e), longWide);
  EXPECT_EQ(e.size(), 1u + 1 + 3);  // runs of 129, 129, 42
}

TEST(CompactNameEncoder, LossyNarrowNameUsesTheHighByte) {
  std::string narrow = "??????.txt";
  std::u16string wide = u"\u041F\u0440\u0438\u0432\u0435\u0442.txt";
  std::vector<u8> e = EncodeCompactName(narrow, wide);
  EXPECT_EQ(Decode(narrow, e), wide);
  EXPECT_EQ(e[0], 0x04);
  // six units under the high byte, one run for ".txt": 7 operations, 2 flag bytes
  EXPECT_EQ(e.size(), 1u + 2 + 6 + 1);
}

TEST(CompactNameEncoder, CorrectedRunWhenNarrowBytesAreShiftedWideUnits) {
  // A single-byte code page placing Cyrillic at a fixed offset: one corrected run.
  std::string narrow = "\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7";
  std::u16string wide;
  for (unsigned char c : narrow) wide.push_back(char16_t(0x0410 + (c - 0xC0)));
  std::vector<u8> e = EncodeCompactName(narrow, wide);
  EXPECT_EQ(Decode(narrow, e), wide);
  EXPECT_EQ(e.size(), 4u);  // high, flag, length, correction
}

TEST(CompactNameEncoder, SignExtendedRunOverHighNarrowBytes) {
  std::string narrow = "\x80\x81\xFF";
  std::u16string wide = {0xFF80, 0xFF81, 0xFFFF};
  std::vector<u8> e = EncodeCompactName(narrow, wide);
  EXPECT_EQ(Decode(narrow, e), wide);
  EXPECT_EQ(e.size(), 3u);
}

TEST(CompactNameEncoder, WideLongerThanNarrowAndEmptyNarrow) {
  std::u16string wide = u"abc\u4E2D\u6587\u540D\u5B57";
  for (std::string narrow : {std::string("abc"), std::string(), std::string("abc????")}) {
    std::vector<u8> e = EncodeCompactName(narrow, wide);
    EXPECT_EQ(Decode(narrow, e), wide) << narrow;
    EXPECT_LE(e.size(), NaiveSize(wide.size()));
  }
}

TEST(CompactNameEncoder, LongestName) {
  std::u16string wide;
  std::string narrow;
  for (int i = 0; i < 1023; i++) {
    wide.push_back(char16_t(i % 3 == 0 ? 0x0430 + i % 32 : 'a' + i % 26));
    narrow.push_back(i % 3 == 0 ? '?' : char('a' + i % 26));
  }
  std::vector<u8> e = EncodeCompactName(narrow, wide);
  EXPECT_EQ(Decode(narrow, e), wide);
}

// Random names built the way real ones relate: mostly copies of the narrow name, some
// letters of one script, some arbitrary units.
TEST(CompactNameEncoder, RandomNamesDecodeBackAndAreNeverLongerThanNaive) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 3000; round++) {
    size_t n = 1 + rng() % (round % 10 == 0 ? 1023 : 40);
    std::string narrow;
    std::u16string wide;
    u32 script = 0x0100 * (1 + rng() % 0x30);
    for (size_t i = 0; i < n; i++) {
      u32 kind = rng() % 6;
      u8 b = u8(1 + rng() % 255);
      if (kind <= 1) {
        narrow.push_back(char(b));
        wide.push_back(char16_t(b >= 0x80 ? 0xFF00 | b : b));
      } else if (kind <= 3) {
        narrow.push_back('?');
        wide.push_back(char16_t(script | (rng() % 256)));
      } else if (kind == 4) {
        narrow.push_back(char(b));
        wide.push_back(char16_t(script | u8(b + 0x20)));
      } else {
        narrow.push_back('_');
        wide.push_back(char16_t(1 + rng() % 0xFFFE));
      }
    }
    if (rng() % 4 == 0) narrow.resize(rng() % (narrow.size() + 1));
    std::vector<u8> e = EncodeCompactName(narrow, wide);
    ASSERT_EQ(Decode(narrow, e), wide) << "round " << round;
    ASSERT_LE(e.size(), NaiveSize(wide.size())) << "round " << round;
  }
}

}  // namespace
