// Calendar and clock for POSIX. The calendar is the proleptic Gregorian one of Windows file
// times; the local shift is the one in force at the given time (Windows uses today's), so
// summer and winter times both come out right.
#include <time.h>

#include "platform/time.h"

namespace os {
namespace {

constexpr u64 kUnitsPerSecond = 10000000;
constexpr i64 kSecondsTo1970 = 11644473600;  // 1601-01-01 to 1970-01-01
// 134774 days from 1601-01-01 to 1970-01-01; times 86400 this equals kSecondsTo1970.
constexpr i64 kDaysTo1970 = 134774;
constexpr int kMaxYear = 30827;

bool IsLeap(int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }
int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Days since 1970-01-01 of a civil date, and back (the usual era-based algorithm).
i64 DaysFromCivil(i64 y, int m, int d) {
  // Years start in March so the leap day falls at their end; January and February count in the
  // year before.
  y -= m <= 2;
  i64 era = (y >= 0 ? y : y - 399) / 400;
  i64 yoe = y - era * 400;
  // Day of the March-based year: March 1 gives (153*0+2)/5+0 = 0 and January 1 gives (153*10+2)/5
  // = 306.
  i64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  i64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 days lie from 0000-03-01 to 1970-01-01; for 1970-01-01 era 4 and doe 135080 give
  // 584388+135080-719468 = 0.
  return era * 146097 + doe - 719468;
}

void CivilFromDays(i64 z, int& y, int& m, int& d) {
  z += 719468;
  i64 era = (z >= 0 ? z : z - 146096) / 146097;
  i64 doe = z - era * 146097;
  i64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  i64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  i64 mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  // Months 1 and 2 move back to the next civil year, undoing the March-based count.
  y = int(yoe + era * 400 + (m <= 2));
}

}  // namespace

bool CalendarToFileTime(const CalendarTime& t, u64& fileTime) {
  // Every field is range-checked, 29 February only in leap years, so no date is silently
  // normalised.
  if (t.year < 1601 || t.year > kMaxYear || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.day > DaysInMonth(t.year, t.month) || t.hour < 0 || t.hour > 23 || t.minute < 0 ||
      t.minute > 59 || t.second < 0 || t.second > 59 || t.milliseconds < 0 ||
      t.milliseconds > 999)
    return false;
  i64 days = DaysFromCivil(t.year, t.month, t.day) + kDaysTo1970;
  i64 seconds = days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
  // 1601-01-01 00:00:00.000 gives days 0 and file time 0; one millisecond is 10000 units.
  fileTime = u64(seconds) * kUnitsPerSecond + u64(t.milliseconds) * 10000;
  return true;
}

bool FileTimeToCalendar(u64 fileTime, CalendarTime& t) {
  // Times at or above 2^63 are refused so days and seconds stay within i64.
  if (fileTime >> 63) return false;
  u64 seconds = fileTime / kUnitsPerSecond;
  i64 days = i64(seconds / 86400);
  u64 inDay = seconds % 86400;
  CivilFromDays(days - kDaysTo1970, t.year, t.month, t.day);
  // Day 0 gives weekday 1 (Monday); day 6 gives 0, Sunday.
  t.weekday = int((days + 1) % 7);  // 1601-01-01 was a Monday
  t.hour = int(inDay / 3600);
  t.minute = int(inDay / 60 % 60);
  t.second = int(inDay % 60);
  t.milliseconds = int(fileTime % kUnitsPerSecond / 10000);
  return true;
}

bool LocalToUtcFileTime(u64 local, u64& utc) {
  if (local >> 63) return false;
  // The local reading is broken down as if it were UTC, then mktime reads those fields as local
  // time; the difference between them is the zone shift at that moment.
  time_t seconds = time_t(i64(local / kUnitsPerSecond) - kSecondsTo1970);
  struct tm tm;
  if (gmtime_r(&seconds, &tm) == nullptr) return false;
  // -1 lets mktime decide whether summer time was in force then.
  tm.tm_isdst = -1;
  time_t back = mktime(&tm);
  i64 shifted = i64(back) + kSecondsTo1970;
  // Results before 1601 cannot be file times and are refused.
  if (shifted < 0) return false;
  utc = u64(shifted) * kUnitsPerSecond + local % kUnitsPerSecond;
  return true;
}

bool UtcToLocalFileTime(u64 utc, u64& local) {
  time_t seconds = time_t(i64(utc / kUnitsPerSecond) - kSecondsTo1970);
  struct tm tm;
  if (localtime_r(&seconds, &tm) == nullptr) return false;
  // Seconds east of UTC in force at that instant, e.g. 3600 one hour ahead.
  i64 offset = tm.tm_gmtoff;
  i64 shift = offset * i64(kUnitsPerSecond);
  // Refuses times at or above 2^63 and negative shifts that would go before 1601.
  if (utc >> 63 || (shift < 0 && u64(-shift) > utc)) return false;
  local = utc + u64(shift);
  return true;
}

u64 CurrentFileTime() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  // Nanoseconds become 100 ns units by dividing by 100.
  return u64(i64(ts.tv_sec) + kSecondsTo1970) * kUnitsPerSecond + u64(ts.tv_nsec) / 100;
}

}  // namespace os
