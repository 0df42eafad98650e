// ArchiveTime: a date and time in local time with a 100-nanosecond remainder, and its
// conversions to and from the packed DOS form and the system's UTC file time.
#pragma once
#include "base/types.h"

struct ArchiveTime {
  i32 year = 0;  // 0: unset
  i32 month = 0, day = 0, hour = 0, minute = 0, second = 0;
  i32 remainder = 0;  // 100 ns units within the second
  i32 weekday = 0;    // 0 = Sunday
  i32 yearDay = 0;    // 0-based

  bool isSet() const { return year != 0; }
  void reset() { year = 0; }
};

ArchiveTime TimeFromDos(u32 dos);
u32 TimeToDos(const ArchiveTime& t);
// From a UTC file time (100 ns units since 1601); unset when the system cannot convert it.
ArchiveTime TimeFromFileTime(u64 fileTime);
// To a UTC file time; 0 when the fields are no valid date (also for an unset time).
u64 TimeToFileTime(const ArchiveTime& t);
// The UTC file time, 0 when unset.
u64 TimeRaw(const ArchiveTime& t);
ArchiveTime TimeNow();
bool IsLeapYear(int year);

// Earlier and later compare TimeRaw values (an unset time is earlier than any set one);
// equality compares the fields from year to remainder.
bool operator==(const ArchiveTime& a, const ArchiveTime& b);
inline bool operator<(const ArchiveTime& a, const ArchiveTime& b) { return TimeRaw(a) < TimeRaw(b); }
inline bool operator>(const ArchiveTime& a, const ArchiveTime& b) { return TimeRaw(a) > TimeRaw(b); }
inline bool operator>=(const ArchiveTime& a, const ArchiveTime& b) { return a > b || a == b; }
