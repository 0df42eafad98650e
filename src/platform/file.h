// An open operating-system file: open, create, read, write, seek, times and close. Names
// come in both forms; the UTF-16 one is used when it is not empty, else the 8-bit one in
// the ANSI code page. Failures leave their code in LastError (os.h).
#pragma once
#include <cstdint>

#include "base/types.h"

namespace os {

using FileHandle = std::intptr_t;
constexpr FileHandle kNoFile = -1;

// Opens an existing file for reading (and writing with forUpdate). Others may read, and
// also write when shareWrite is set.
FileHandle FileOpen(const char* name, const char16_t* nameW, bool forUpdate, bool shareWrite,
                    bool sequentialHint);
// Creates a file for reading and writing, replacing an existing one; exclusive unless
// shareRead.
FileHandle FileCreate(const char* name, const char16_t* nameW, bool shareRead);
bool FileClose(FileHandle h);

// `done` receives the bytes moved, also on failure (a write may fail halfway).
bool FileRead(FileHandle h, void* buffer, u32 size, u32& done);
bool FileWrite(FileHandle h, const void* buffer, u32 size, u32& done);
// method 0 from the start, 1 from the current position, 2 from the end.
bool FileSeek(FileHandle h, i64 offset, int method, i64& position);
bool FileTruncate(FileHandle h);  // ends the file at the current position
// UTC file times; a null pointer leaves that time unchanged.
bool FileSetTimes(FileHandle h, const u64* created, const u64* accessed, const u64* modified);
// A character device or a pipe.
bool FileIsDevice(FileHandle h);

// Whether FileSetTimes can set the creation time (not on POSIX).
bool CanSetCreationTime();

}  // namespace os
