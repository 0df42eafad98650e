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

}  // namespace os
