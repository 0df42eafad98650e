// DPI scaling, the start dialog's growth, the progress bar and the browsed destination.
#include "installer/dialog_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(DialogLayout, ScalesPicturesFrom120Dpi) {
  struct Case {
    int dpi, width, height;
    bool high;
  };
  const Case cases[] = {
      {96, 500, 300, false}, {120, 625, 375, true}, {144, 750, 450, true},
      {119, 619, 371, false}, {0, 500, 300, false},  // no screen DC: as at 96 DPI
  };
  for (const Case& c : cases) {
    int x = ScaleByDpi(500, c.dpi), y = ScaleByDpi(300, c.dpi);
    EXPECT_EQ(x, c.width) << c.dpi;
    EXPECT_EQ(y, c.height) << c.dpi;
    EXPECT_EQ(IsHighDpiScale(ScaleByDpi(100, c.dpi), ScaleByDpi(100, c.dpi)), c.high) << c.dpi;
  }
  EXPECT_TRUE(IsHighDpiScale(100, 125));
  EXPECT_EQ(EffectiveDpi(-1), 96);
}

// The result is 300 × 625 / 500 = 375 while the last argument allows it, and the last argument
// otherwise. A zero second argument returns the last argument instead of dividing by it.
TEST(DialogLayout, StretchedPictureKeepsItsProportionsUnderTheLimit) {
  EXPECT_EQ(ScaledPictureHeight(625, 500, 300, 375), 375);
  EXPECT_EQ(ScaledPictureHeight(625, 500, 300, 1000), 375);
  EXPECT_EQ(ScaledPictureHeight(625, 500, 300, 200), 200);
  EXPECT_EQ(ScaledPictureHeight(625, 0, 300, 200), 200);
}

// For 78 the frame is 100 − 78 = 22, so 110 − 1 + 22 = 131. A zero client height skips the minus
// one and returns the window height unchanged.
TEST(DialogLayout, DialogGrowsBy110Over78) {
  struct Case {
    u32 client, window, grown;
  };
  const Case cases[] = {
      // (234 × 1000 / 78) × 110 / 1000 − 1 = 329, plus 31 of frame and caption.
      {234, 265, 360},
      {78, 100, 131},
      {100, 130, 170},  // 1282 × 110 / 1000 = 141, − 1, + 30
      {0, 30, 30},
  };
  for (const Case& c : cases) EXPECT_EQ(GrownDialogHeight(c.client, c.window), c.grown);
}

// The expected values trace y = 90 − 50 − 30 and sizes of 150 − 110 + 1 = 41 and 110 − 90 + 1 =
// 21. The last two arguments are horizontal and vertical percentages applied to position and size.
TEST(DialogLayout, ResizedChildrenWidenWithTheDialog) {
  // A window at 100,50 with frame widths W = 7 and H = 30; a child at 110,90 of 40 x 20.
  ChildPlacement same = PlaceResizedChild(110, 90, 150, 110, 100, 50, 7, 30, 100, 100);
  EXPECT_EQ(same.x, 7);  // 110 - 3 - 100
  EXPECT_EQ(same.y, 10);
  EXPECT_EQ(same.width, 41);
  EXPECT_EQ(same.height, 21);
  // 150 % wide, heights kept.
  ChildPlacement wide = PlaceResizedChild(110, 90, 150, 110, 100, 50, 7, 30, 150, 100);
  EXPECT_EQ(wide.x, 10);  // 7 × 150 / 100, truncated
  EXPECT_EQ(wide.y, 10);
  EXPECT_EQ(wide.width, 61);
  EXPECT_EQ(wide.height, 21);
  // Left of the frame: truncation toward zero.
  ChildPlacement left = PlaceResizedChild(100, 50, 110, 60, 100, 50, 7, 30, 150, 150);
  EXPECT_EQ(left.x, -4);  // -3 × 150 / 100 = -4.5
  EXPECT_EQ(left.y, -45);
}

// Percentages are truncated: 1 of 3 gives 33, a zero total gives 0, and done beyond total is held
// at 100. Totals near 2^64 still give 49 and 74, so the result cannot rely on done × 100 fitting
// in 64 bits.
TEST(DialogLayout, ProgressNeverOverflows) {
  constexpr u64 kGiB = u64(1) << 30;
  struct Case {
    u64 done, total;
    int percent;
  };
  const Case cases[] = {
      {5 * kGiB, 10 * kGiB, 50},
      {1, 3, 33},
      {7, 0, 0},
      {11, 10, 100},
      {~u64(0), ~u64(0), 100},
      {~u64(0) / 2, ~u64(0), 49},
      {~u64(0) / 4 * 3, ~u64(0), 74},
      {0, 5, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressPercent(c.done, c.total), c.percent) << c.done;
}

// The last component of the default path is appended unless the chosen folder already ends with
// it. The comparison is case-sensitive, so D:\tool gets \Tool. A root gets no second backslash, an
// empty default or one ending in a backslash adds nothing, and '/' counts as a separator.
TEST(DialogLayout, BrowsingKeepsTheProgramsFolderName) {
  struct Case {
    const char16_t* chosen;
    const char16_t* defaultPath;
    const char16_t* result;
  };
  const Case cases[] = {
      {u"D:\\Apps", u"C:\\Program Files\\Tool", u"D:\\Apps\\Tool"},
      {u"D:\\Tool", u"C:\\Program Files\\Tool", u"D:\\Tool"},
      {u"D:\\tool", u"C:\\Program Files\\Tool", u"D:\\tool\\Tool"},
      {u"D:\\", u"C:\\Program Files\\Tool", u"D:\\Tool"},
      {u"D:\\Apps", u"", u"D:\\Apps"},
      {u"D:\\Apps", u"C:\\Tool\\", u"D:\\Apps"},
      {u"D:\\Apps", u"Tool", u"D:\\Apps\\Tool"},
      {u"D:/Apps/Tool", u"C:/x/Tool", u"D:/Apps/Tool"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BrowsedDestination(c.chosen, c.defaultPath), c.result);
}

}  // namespace
