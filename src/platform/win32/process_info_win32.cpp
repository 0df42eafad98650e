/*
 * Reports the running executable's path, changes the current folder, and tells whether standard
 * error is a console.
 */
#include <windows.h>

#include "platform/process.h"

namespace os {

std::u16string ExecutablePath() {
  wchar_t buf[1024];
  DWORD n = GetModuleFileNameW(nullptr, buf, 1024);
  // n equal to 1024 means the name was cut off, so it is rejected.
  if (n == 0 || n >= 1024) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(buf), n);
}

bool ChangeDirectory(const std::u16string& path) {
  return ::SetCurrentDirectoryW(reinterpret_cast<const wchar_t*>(path.c_str())) != 0;
}

bool StderrIsTerminal() {
  DWORD mode;
  // Only a console handle has a console mode; pipes and files fail here.
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace os
