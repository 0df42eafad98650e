// The operating-system boundary. Everything above this header is portable; the functions
// here are implemented once in win32/ and once in posix/.
#pragma once
#include <string>
#include <string_view>

#include "base/types.h"

namespace os {

// Ends the process at once with `code`; the one exit path of the program.
[[noreturn]] void ExitProcess(int code);

// The last system error value, saved and restored around UI calls.
u32 LastError();
void SetLastError(u32 value);

// Current directory as a UTF-16 path with '\' separators.
std::u16string CurrentDirectory();

}  // namespace os
