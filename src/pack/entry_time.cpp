/*
 * Converts a UTC file time into the DOS time and extended modification time of a file block, and
 * parses SOURCE_DATE_EPOCH into a file time. Unset times and years before 1980 map to the first
 * DOS instant, and years after 2107 to the last.
 */
#include "pack/entry_time.h"

#include "fs/archive_time.h"

namespace {

ArchiveTime DosRangeStart() {
  ArchiveTime t;
  t.year = 1980, t.month = 1, t.day = 1;
  return t;
}

ArchiveTime DosRangeEnd() {
  ArchiveTime t;
  t.year = 2107, t.month = 12, t.day = 31, t.hour = 23, t.minute = 59, t.second = 59;
  t.remainder = 9999999;
  return t;
}

}  // namespace

EntryTime MakeEntryTime(u64 fileTime) {
  ArchiveTime t = TimeFromFileTime(fileTime);
  if (!t.isSet() || t.year < 1980) t = DosRangeStart();
  if (t.year > 2107) t = DosRangeEnd();

  EntryTime e;
  e.dosTime = TimeToDos(t);
  ExtendedTime& m = e.modified.time;
  m.present = true;
  m.dosTime = e.dosTime;
  m.extraSecond = (t.second & 1) != 0;
  m.remainder = u32(t.remainder) & 0xFFFFFF;
  // The stored bytes are the high ones of the 24-bit remainder: drop zero low bytes.
  u8 precision = 0;
  while ((m.remainder & ((1u << (8 * (3 - precision))) - 1)) != 0) precision++;
  // Example: remainder 123400h passes the 24-bit and 16-bit masks and stops at the 8-bit one, so
  // precision is 2; a zero remainder gives 0.
  e.modified.precision = precision;
  e.extended = m.extraSecond || m.remainder != 0;
  return e;
}

bool ParseSourceDateEpoch(const char* text, std::optional<u64>& fileTime) {
  fileTime.reset();
  if (text == nullptr) return true;
  if (*text == 0) return false;
  u64 seconds = 0;
  for (const char* p = text; *p; p++) {
    if (*p < '0' || *p > '9') return false;
    seconds = seconds * 10 + u64(*p - '0');
    if (seconds > 100000000000ull) return false;  // beyond any date an archive can hold
  }
  // The cap of 10^11 seconds keeps this product near 10^18, within u64 range.
  fileTime = kUnixEpochFileTime + seconds * 10000000ull;
  return true;
}
