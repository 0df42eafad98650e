/*
 * Wraps process exit, the thread's last-error value, the emulation check and the current folder.
 */
#include <windows.h>

#include "platform/os.h"

namespace os {

void ExitProcess(int code) { ::ExitProcess(UINT(code)); }

u32 LastError() { return ::GetLastError(); }
void SetLastError(u32 value) { ::SetLastError(value); }

// True only when ntdll.dll is loaded and exports the entry point looked up here.
bool IsEmulatedWindows() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::u16string CurrentDirectory() {
  wchar_t buf[1024];
  DWORD n = ::GetCurrentDirectoryW(1024, buf);
  // Returns empty on failure or when the folder does not fit in 1024 units, terminator included.
  if (n == 0 || n >= 1024) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(buf), n);
}

}  // namespace os
