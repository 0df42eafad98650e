/*
 * Tests ArchiveTime, a broken-down date and time with a sub-second remainder, and its conversions.
 * It converts to and from packed DOS date-time words, to and from 64-bit file times, and to a raw
 * 64-bit value that comparisons order by. The DOS form packs fields as they are and halves the
 * seconds. The file-time form gives 0 for fields that name no real date. An unset time has a raw
 * value of 0 and sorts first.
 */
#include "fs/archive_time.h"

#include <gtest/gtest.h>

namespace {

ArchiveTime Make(int y, int mo, int d, int h, int mi, int s, int rem = 0) {
  ArchiveTime t;
  t.year = y;
  t.month = mo;
  t.day = d;
  t.hour = h;
  t.minute = mi;
  t.second = s;
  t.remainder = rem;
  return t;
}

TEST(ArchiveTime, DosZeroIs1980WithZeroMonthAndDay) {
  ArchiveTime t = TimeFromDos(0);
  EXPECT_EQ(t.year, 1980);
  EXPECT_EQ(t.month, 0);
  EXPECT_EQ(t.day, 0);
  EXPECT_EQ(t.hour + t.minute + t.second + t.remainder, 0);
}

TEST(ArchiveTime, DosPackingAndHalvedSeconds) {
  EXPECT_EQ(TimeToDos(Make(2107, 12, 31, 23, 59, 58)), 0xFF9FBF7Du);
  // DOS times store seconds in units of two, so 59 packs the same as 58.
  EXPECT_EQ(TimeToDos(Make(2107, 12, 31, 23, 59, 59)), 0xFF9FBF7Du);  // odd second loses a bit
  ArchiveTime t = TimeFromDos(0xFF9FBF7D);
  EXPECT_TRUE(t == Make(2107, 12, 31, 23, 59, 58));
  struct Case {
    u32 dos;
    int y, mo, d, h, mi, s;
  } cases[] = {{0x21A40000, 1996, 13, 4, 0, 0, 0},  // fields are taken as they are
               {0x5A2C6B5E, 2025, 1, 12, 13, 26, 60}};
  for (const auto& c : cases) {
    ArchiveTime u = TimeFromDos(c.dos);
    EXPECT_TRUE(u == Make(c.y, c.mo, c.d, c.h, c.mi, c.s)) << std::hex << c.dos;
    EXPECT_EQ(TimeToDos(u), c.dos);
  }
}

TEST(ArchiveTime, UnsetTimeIsRawZeroAndEarliest) {
  ArchiveTime unset;
  EXPECT_EQ(TimeRaw(unset), 0u);
  ArchiveTime set = Make(1990, 6, 15, 12, 0, 0);
  EXPECT_NE(TimeRaw(set), 0u);
  EXPECT_TRUE(unset < set);
  EXPECT_TRUE(set > unset);
  EXPECT_FALSE(set < unset);
  set.reset();
  EXPECT_FALSE(set.isSet());
}

TEST(ArchiveTime, FileTimeRoundTripKeepsTheSubSecondPart) {
  // Noon in January and July: clear of any summer-time switch.
  const u64 kBase2024Jan15 = 133497936000000000ull;  // 2024-01-15 12:00:00 UTC
  const u64 kBase2019Jul04 = 132067152000000000ull;  // 2019-07-04 12:00:00 UTC
  for (u64 base : {kBase2024Jan15, kBase2019Jul04}) {
    // Remainders are in 100 ns units, from 0 up to one less than a whole second.
    for (u64 sub : {0ull, 1ull, 1234567ull, 9999999ull}) {
      u64 ft = base + sub;
      ArchiveTime t = TimeFromFileTime(ft);
      EXPECT_TRUE(t.isSet());
      EXPECT_EQ(t.remainder, i32(sub));
      EXPECT_EQ(TimeToFileTime(t), ft);
      EXPECT_EQ(TimeRaw(t), ft);
    }
  }
}

TEST(ArchiveTime, ComparisonsUseRawTimesAndFieldEquality) {
  ArchiveTime a = Make(2020, 5, 1, 10, 0, 0, 5);
  ArchiveTime b = Make(2020, 5, 1, 10, 0, 0, 6);
  // a and b differ only in the remainder, yet the raw value still orders them.
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(b > a);
  EXPECT_TRUE(b >= a);
  EXPECT_TRUE(a >= a);
  EXPECT_FALSE(a >= b);
  ArchiveTime c = a;
  c.weekday = 3;
  c.yearDay = 100;
  EXPECT_TRUE(a == c);  // weekday and day of the year do not take part
}

TEST(ArchiveTime, YearDayCountsLeapYears) {
  struct Case {
    int year, month, day, want;
  } cases[] = {{2023, 3, 1, 59}, {2024, 3, 1, 60}, {1900, 3, 1, 59}, {2000, 3, 1, 60},
               {2024, 1, 1, 0},  {2024, 12, 31, 365}, {2023, 12, 31, 364}};
  for (const auto& c : cases) {
    // Going through a file time fills in yearDay and weekday, which Make leaves unset.
    ArchiveTime t = TimeFromFileTime(TimeToFileTime(Make(c.year, c.month, c.day, 12, 0, 0)));
    EXPECT_EQ(t.year, c.year);
    EXPECT_EQ(t.yearDay, c.want) << c.year << "-" << c.month << "-" << c.day;
  }
  // 1 January 2024 fell on a Monday, which comes out as weekday 1.
  EXPECT_EQ(TimeFromFileTime(TimeToFileTime(Make(2024, 1, 1, 12, 0, 0))).weekday, 1);
}

TEST(ArchiveTime, LeapYearRule) {
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2000));
}

TEST(ArchiveTime, InvalidFieldsGiveNoFileTime) {
  // Hostile header times: month 13, 30 February, hour 31, a year before file times began.
  ArchiveTime bad[] = {Make(1996, 13, 4, 0, 0, 0), Make(2023, 2, 30, 0, 0, 0),
                       Make(2023, 1, 1, 31, 0, 0), Make(1500, 1, 1, 0, 0, 0),
                       TimeFromDos(0)};
  // TimeFromDos(0) has month and day 0, so it is rejected too.
  for (const auto& t : bad) EXPECT_EQ(TimeToFileTime(t), 0u);
  EXPECT_FALSE(TimeFromFileTime(0xF000000000000000ull).isSet());  // beyond the calendar
}

TEST(ArchiveTime, NowIsSetAndRecent) {
  ArchiveTime now = TimeNow();
  // The clock's value is unknown, so only plausible fields are checked.
  EXPECT_GE(now.year, 2024);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
}

}  // namespace
