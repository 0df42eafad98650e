// The system's folder for installed programs, where a relative destination is placed.
#pragma once
#include <string>

namespace os {

// Windows: the value "ProgramFilesDir" of HKEY_LOCAL_MACHINE
// "Software\Microsoft\Windows\CurrentVersion" (at most 2048 bytes); POSIX: /opt. In the
// core's form ('\' separators); empty when it cannot be read.
std::u16string ProgramFilesFolder();

}  // namespace os
