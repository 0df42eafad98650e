// The four entry times as a file block stores them: a base in the packed DOS form, an
// optional extra second and a sub-second remainder of which the block keeps the top 0 to 3
// bytes. The parser records them in this raw form; conversion to calendar fields is one call.
#pragma once
#include "base/types.h"
#include "fs/archive_time.h"

class HeaderBuffer;

enum TimeIndex { kModifiedTime = 0, kCreatedTime = 1, kAccessedTime = 2, kArchivedTime = 3 };
constexpr int kTimeCount = 4;

struct ExtendedTime {
  bool present = false;
  u32 dosTime = 0;
  bool extraSecond = false;
  // 100-nanosecond units within the second; at most 24 bits.
  u32 remainder = 0;
};

// Bits of one time's 4-bit mode.
namespace timemode {
constexpr u32 kPresent = 8, kExtraSecond = 4, kByteCountMask = 3;
}

// Reads the mode word and the times that follow it. The modification time is always present
// with `dosTime` as its base; the others are present only when their mode says so.
void ParseExtendedTimes(HeaderBuffer& buffer, u32 dosTime, ExtendedTime times[kTimeCount]);

// The calendar form: unset when the time is absent, else the DOS base, the extra second and
// the remainder.
ArchiveTime ToArchiveTime(const ExtendedTime& time);

// Without the extended-times field only the modification time exists.
void SetDosTimeOnly(u32 dosTime, ExtendedTime times[kTimeCount]);
