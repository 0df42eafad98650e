// Calendar and clock through the Win32 time calls.
#include <windows.h>

#include "platform/time.h"

namespace os {
namespace {

// Splits a 64-bit file time into its low and high words.
FILETIME ToFt(u64 v) { return FILETIME{DWORD(v), DWORD(v >> 32)}; }
u64 FromFt(const FILETIME& f) { return (u64(f.dwHighDateTime) << 32) | f.dwLowDateTime; }

}  // namespace

bool CalendarToFileTime(const CalendarTime& t, u64& fileTime) {
  // Values outside 0..0xFFFF become 0xFFFF, which the conversion rejects instead of wrapping;
  // month -1, for example, gives false.
  auto field = [](int v) { return v < 0 || v > 0xFFFF ? WORD(0xFFFF) : WORD(v); };
  // The conversion ignores the weekday field.
  SYSTEMTIME st{field(t.year),   field(t.month),  field(t.weekday), field(t.day),
                field(t.hour),   field(t.minute), field(t.second),  field(t.milliseconds)};
  FILETIME ft;
  if (!SystemTimeToFileTime(&st, &ft)) return false;
  fileTime = FromFt(ft);
  return true;
}

bool FileTimeToCalendar(u64 fileTime, CalendarTime& t) {
  FILETIME ft = ToFt(fileTime);
  SYSTEMTIME st;
  // Fails for file times the system calendar cannot show, which is 2^63 and above.
  if (!FileTimeToSystemTime(&ft, &st)) return false;
  t = CalendarTime{st.wYear, st.wMonth,  st.wDayOfWeek, st.wDay,
                   st.wHour, st.wMinute, st.wSecond,    st.wMilliseconds};
  return true;
}

bool LocalToUtcFileTime(u64 local, u64& utc) {
  FILETIME in = ToFt(local), out;
  // The system applies its current local shift, not the shift that was in force at the given date.
  if (!LocalFileTimeToFileTime(&in, &out)) return false;
  utc = FromFt(out);
  return true;
}

bool UtcToLocalFileTime(u64 utc, u64& local) {
  FILETIME in = ToFt(utc), out;
  if (!FileTimeToLocalFileTime(&in, &out)) return false;
  local = FromFt(out);
  return true;
}

// UTC, in 100 ns units.
u64 CurrentFileTime() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return FromFt(ft);
}

}  // namespace os
