// Extended times: a 16-bit mode word, then per time (modification, creation, access,
// archiving) an optional DOS base and up to three remainder bytes, the most significant ones
// of a 24-bit count of 100-nanosecond units.
#include "archive/extended_time.h"

#include "archive/header_buffer.h"

ArchiveTime ToArchiveTime(const ExtendedTime& time) {
  ArchiveTime t;
  if (!time.present) return t;
  t = TimeFromDos(time.dosTime);
  if (time.extraSecond) t.second++;
  t.remainder = i32(time.remainder);
  return t;
}

void SetDosTimeOnly(u32 dosTime, ExtendedTime times[kTimeCount]) {
  for (int k = 0; k < kTimeCount; k++) times[k] = ExtendedTime{};
  times[kModifiedTime].present = true;
  times[kModifiedTime].dosTime = dosTime;
}

void ParseExtendedTimes(HeaderBuffer& buffer, u32 dosTime, ExtendedTime times[kTimeCount]) {
  SetDosTimeOnly(dosTime, times);
  u32 modes = buffer.get2();
  for (int k = 0; k < kTimeCount; k++) {
    u32 m = (modes >> (12 - 4 * k)) & 0x0F;
    if ((m & timemode::kPresent) == 0) continue;
    ExtendedTime& t = times[k];
    t.present = true;
    if (k > 0) t.dosTime = buffer.get4();
    t.extraSecond = (m & timemode::kExtraSecond) != 0;
    u32 n = m & timemode::kByteCountMask;
    u32 remainder = 0;
    for (u32 j = 0; j < n; j++) remainder |= u32(buffer.get1()) << ((j + 3 - n) * 8);
    t.remainder = remainder;
  }
}
