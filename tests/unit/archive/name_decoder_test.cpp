#include "archive/name_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/block_format.h"

namespace {

std::u16string Decode(const std::string& narrow, const std::vector<u8>& encoded,
                      size_t encodedLength = size_t(-1), size_t capacity = kNameSize) {
  if (encodedLength == size_t(-1)) encodedLength = encoded.size();
  std::vector<char16_t> out(capacity + 1, u'#');
  NameDecoder d;
  size_t n = d.decode(reinterpret_cast<const u8*>(narrow.data()), narrow.size(), encoded.data(),
                      encoded.size(), encodedLength, out.data(), capacity);
  EXPECT_EQ(out[n], 0);
  EXPECT_EQ(out[capacity], u'#');  // nothing past the capacity
  return std::u16string(out.data(), n);
}

TEST(NameDecoder, EachModeOnce) {
  // modes 0, 1, 2, 3 (a copy run of 2)
  std::vector<u8> e = {0x21, 0x1B, 'A', 0x10, 0x34, 0x12, 0x00};
  // The run copies the narrow bytes at output positions 3 and 4.
  EXPECT_EQ(Decode("...xy", e), u"A\u2110\u1234xy");
}

TEST(NameDecoder, CopyRunSignExtendsHighNarrowBytes) {
  std::vector<u8> e = {0x00, 0xC0, 0x01};  // one run of 3
  EXPECT_EQ(Decode("\x80\xFF\xC1", e), std::u16string({0xFF80, 0xFFFF, 0xFFC1}));
}

TEST(NameDecoder, CorrectedRunAddsToNarrowBytesUnderTheHighByte) {
  // Cyrillic from a narrow name where each letter was stored as '?'-like bytes.
  std::vector<u8> e = {0x04, 0xC0, 0x80 | 2, 0x10};  // 4 units, correction 10h
  EXPECT_EQ(Decode("\x20\x21\x22\x23", e), u"\u0430\u0431\u0432\u0433");
  // The sum wraps within the low byte.
  std::vector<u8> w = {0x04, 0xC0, 0x80, 0x20};
  EXPECT_EQ(Decode("\xF0\xF1", w), u"\u0410\u0411");
}

TEST(NameDecoder, FlagBytesAreReadEveryFourOperations) {
  std::vector<u8> e = {0x00, 0x00, 'a', 'b', 'c', 'd', 0x00, 'e', 'f'};
  EXPECT_EQ(Decode("", e), u"abcdef");
}

TEST(NameDecoder, BytesMissingAtTheEndReadAsZero) {
  // Mode 2 needs two bytes, only one is left: the high half reads as 0.
  std::vector<u8> e = {0x00, 0x80, 0x41};
  EXPECT_EQ(Decode("", e), u"A");
  // The declared length can exceed what was read; those bytes are zeros too (mode 0, unit 0).
  std::vector<u8> f = {0x00, 0x00, 'z'};
  EXPECT_EQ(Decode("", f, 10), std::u16string(u"z\0\0\0\0\0\0", 7));
}

TEST(NameDecoder, OutputIsCutAt1023Units) {
  std::string narrow(1100, 'x');
  std::vector<u8> e = {0x00, 0xFF, 127, 127, 127, 127, 0xFF, 127, 127, 127, 127};
  std::u16string out = Decode(narrow, e);
  EXPECT_EQ(out, std::u16string(1023, u'x'));
}

TEST(NameDecoder, SmallCapacity) {
  std::vector<u8> e = {0x00, 0x00, 'a', 'b', 'c', 'd'};
  EXPECT_EQ(Decode("", e, size_t(-1), 3), u"ab");
  EXPECT_EQ(Decode("", e, size_t(-1), 1), u"");
}

TEST(NameDecoder, EmptyEncoding) {
  EXPECT_EQ(Decode("abc", {}), u"");
  EXPECT_EQ(Decode("abc", {0x12}), u"");
}

}  // namespace
