// The system's calendar and clock: file times (100 ns units since 1601-01-01) to and from a
// calendar record, the local/UTC shift of file times, and the current time.
#pragma once
#include "base/types.h"

namespace os {

struct CalendarTime {
  int year = 0, month = 0, weekday = 0, day = 0;
  int hour = 0, minute = 0, second = 0, milliseconds = 0;
};

// False for a record outside the calendar (month 13, 30 February, year before 1601 ...).
bool CalendarToFileTime(const CalendarTime& t, u64& fileTime);
// False for file times of 2^63 and above.
bool FileTimeToCalendar(u64 fileTime, CalendarTime& t);
bool LocalToUtcFileTime(u64 local, u64& utc);
bool UtcToLocalFileTime(u64 utc, u64& local);
u64 CurrentFileTime();

}  // namespace os
