// Modification times as a file block stores them: the DOS time (local time, two-second steps)
// and, when the file system has more, the extended modification time with the extra second
// and the 100 ns remainder, keeping only the remainder bytes that are not zero.
#pragma once
#include <optional>
#include <string_view>

#include "base/types.h"
#include "pack/block_writer.h"

// 100 ns units from 1601-01-01 to 1970-01-01.
constexpr u64 kUnixEpochFileTime = 116444736000000000ull;

struct EntryTime {
  u32 dosTime = 0;
  bool extended = false;  // the extended-times field is worth writing
  TimeToWrite modified;
};

// `fileTime`: UTC, 100 ns units since 1601. Times outside the DOS range (1980 to 2107 in
// local time) are clamped to its ends.
EntryTime MakeEntryTime(u64 fileTime);

// SOURCE_DATE_EPOCH: decimal seconds since 1970 (UTC). Nothing for an unset variable; false
// for a value that is not a plain non-negative number.
[[nodiscard]] bool ParseSourceDateEpoch(const char* text, std::optional<u64>& fileTime);
