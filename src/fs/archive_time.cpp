/*
 * Converts ArchiveTime values to and from the packed DOS form and the system's UTC file time,
 * going through local calendar fields. TimeFromFileTime turns a UTC time into local fields, then
 * works out yearDay and the sub-second remainder. TimeToFileTime rebuilds the whole-second local
 * time from the fields, adds the remainder and converts back to UTC. The ordering operators in the
 * header depend on TimeRaw and so on this round trip.
 */
#include "fs/archive_time.h"

#include "platform/time.h"

namespace {

// The local file time of the record's calendar fields with milliseconds 0; false when the
// fields are no valid date.
bool LocalSeconds(const ArchiveTime& t, u64& local) {
  os::CalendarTime c;
  c.year = t.year;
  c.month = t.month;
  c.day = t.day;
  c.hour = t.hour;
  c.minute = t.minute;
  c.second = t.second;
  return os::CalendarToFileTime(c, local);
}

}  // namespace

// This is the Gregorian rule: 1900 is not a leap year, while 2000 is.
bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

ArchiveTime TimeFromDos(u32 dos) {
  ArchiveTime t;
  // The five low bits count two-second steps, so decoded seconds are always even.
  t.second = i32(dos & 0x1F) * 2;
  t.minute = i32((dos >> 5) & 0x3F);
  t.hour = i32((dos >> 11) & 0x1F);
  t.day = i32((dos >> 16) & 0x1F);
  t.month = i32((dos >> 21) & 0x0F);
  // Seven bits of year offset give years 1980 to 2107.
  t.year = i32(dos >> 25) + 1980;
  return t;
}

// No range check is made: an odd second loses one second, and years outside 1980 to 2107 wrap
// within seven bits.
u32 TimeToDos(const ArchiveTime& t) {
  return (u32(t.year - 1980) << 25) | (u32(t.month) << 21) | (u32(t.day) << 16) |
         (u32(t.hour) << 11) | (u32(t.minute) << 5) | (u32(t.second) >> 1);
}

ArchiveTime TimeFromFileTime(u64 fileTime) {
  ArchiveTime t;
  u64 local;
  os::CalendarTime c;
  // On a failed conversion the default ArchiveTime is returned, with year 0, which means unset.
  if (!os::UtcToLocalFileTime(fileTime, local) || !os::FileTimeToCalendar(local, c)) return t;
  t.year = c.year;
  t.month = c.month;
  t.day = c.day;
  t.hour = c.hour;
  t.minute = c.minute;
  t.second = c.second;
  t.weekday = c.weekday;
  static const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // For 1 March of a leap year: 0 from the day, plus 31 and 28, plus 1 for the leap year, gives
  // 60.
  t.yearDay = t.day - 1;
  for (int m = 1; m < t.month && m <= 12; m++) t.yearDay += kMonthDays[m - 1];
  if (t.month > 2 && IsLeapYear(t.year)) t.yearDay++;
  u64 whole;
  // The difference between the exact local time and the whole-second one is less than one second
  // in 100 ns units, so it fits in 32 bits; if the fields are invalid, the remainder stays 0.
  if (LocalSeconds(t, whole)) t.remainder = i32(u32(local) - u32(whole));
  return t;
}

u64 TimeToFileTime(const ArchiveTime& t) {
  u64 local, utc;
  if (!LocalSeconds(t, local)) return 0;
  local += u32(t.remainder);
  if (!os::LocalToUtcFileTime(local, utc)) return 0;
  return utc;
}

u64 TimeRaw(const ArchiveTime& t) { return t.isSet() ? TimeToFileTime(t) : 0; }

ArchiveTime TimeNow() { return TimeFromFileTime(os::CurrentFileTime()); }

// weekday and yearDay are derived values and are left out of the comparison.
bool operator==(const ArchiveTime& a, const ArchiveTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second && a.remainder == b.remainder;
}
