/*
 * Checks that StringList returns its narrow and UTF-16 pairs in the order they were added through
 * next(). A null text added to a pair reads back as an empty text. Once the list is used up,
 * next() returns false and sets both outputs to null. rewind() starts again from the first pair
 * and clear() empties the list. A second test adds 1000 pairs to show that growth keeps every pair
 * whole.
 */
#include "fs/string_list.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StringList, PairsComeBackInOrderAndMissingTextsAreEmpty) {
  StringList list;
  list.add("one", u"eins");
  // A null text here reads back as "", so std::string(n) in the loop below gets a valid pointer
  // for every pair.
  list.add(nullptr, u"zwei");
  list.add("three", nullptr);
  EXPECT_EQ(list.count(), 3u);
  const char* n;
  const char16_t* w;
  std::string got;
  std::u16string gotW;
  while (list.next(n, w)) {
    got += std::string(n) + "|";
    gotW += std::u16string(w) + u"|";
  }
  EXPECT_EQ(got, "one||three|");
  EXPECT_EQ(gotW, u"eins|zwei||");
  // After the last pair, next() sets both outputs to null as well as returning false.
  EXPECT_EQ(n, nullptr);
  EXPECT_EQ(w, nullptr);
  list.rewind();
  ASSERT_TRUE(list.next(n, w));
  EXPECT_STREQ(n, "one");
  list.clear();
  EXPECT_EQ(list.count(), 0u);
  EXPECT_FALSE(list.next(n, w));
}

TEST(StringList, GrowsAcrossManyPairs) {
  StringList list;
  for (int i = 0; i < 1000; i++) {
    // i % 50 cycles the lengths from 0 to 49, so empty texts are included, and i % 26 picks the
    // letter.
    std::string s(size_t(i % 50), char('a' + i % 26));
    std::u16string sw(s.begin(), s.end());
    list.add(s.c_str(), sw.c_str());
  }
  const char* n;
  const char16_t* w;
  int i = 0;
  while (list.next(n, w)) {
    EXPECT_EQ(std::string(n).size(), size_t(i % 50));
    EXPECT_EQ(std::u16string(w).size(), size_t(i % 50));
    i++;
  }
  EXPECT_EQ(i, 1000);
}

}  // namespace
