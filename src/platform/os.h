// The operating-system boundary. Everything above this header is portable; the functions
// here are implemented once in win32/ and once in posix/.
#pragma once
#include <string>
#include <string_view>

#include "base/types.h"

namespace os {

// Ends the process at once with `code`; the one exit path of the program.
[[noreturn]] void ExitProcess(int code);

// The last system error value, saved and restored around UI calls. The numbers are the
// Windows ones on every system; POSIX failures are mapped to them.
u32 LastError();
void SetLastError(u32 value);
constexpr u32 kErrorFileNotFound = 2, kErrorPathNotFound = 3, kErrorAccessDenied = 5,
              kErrorNoMoreFiles = 18, kErrorAlreadyExists = 183;

// True when the Windows build runs on an emulation of Windows (Wine), which does not keep
// every file-system rule (read-only folders, creation times, read-only files for root).
// Tests use it to say what only a real system can show.
bool IsEmulatedWindows();

// Current directory as a UTF-16 path with '\' separators.
std::u16string CurrentDirectory();

// Reads one line from standard input into `buffer` as UTF-8, without echo when the input is
// a terminal or console (the echo mode is restored afterwards). The line end is not stored;
// `*length` gets the byte count and `buffer` is terminated. False at end of input before any
// byte, on a read error, or when the line does not fit in size - 1 bytes (the rest of the
// line is then consumed). For passwords: the bytes pass through no other buffer.
[[nodiscard]] bool ReadLineWithoutEcho(char* buffer, size_t size, size_t* length);

}  // namespace os
