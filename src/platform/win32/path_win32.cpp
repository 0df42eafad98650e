// Path services on Win32.
#include <windows.h>

#include "platform/path.h"

namespace os {

// A root here is a drive or share, never a lone separator.
bool RootIsSeparator() { return false; }

std::u16string FullPathName(std::u16string_view path) {
  std::u16string in(path);
  wchar_t buf[1024];
  DWORD n = GetFullPathNameW(reinterpret_cast<const wchar_t*>(in.c_str()), 1024, buf, nullptr);
  // A result of 1024 or more is the size needed rather than a path, so a path that long yields
  // empty.
  if (n == 0 || n >= 1024) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(buf), n);
}

}  // namespace os
