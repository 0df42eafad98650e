#include <windows.h>

#include "platform/program_files.h"

namespace os {

std::u16string ProgramFilesFolder() {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion", 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return {};
  wchar_t buffer[1024];
  DWORD type = 0, size = sizeof buffer;
  LONG r = RegQueryValueExW(key, L"ProgramFilesDir", nullptr, &type,
                            reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS || type != REG_SZ) return {};
  // The stored text need not be terminated; it ends at its first zero or its size.
  size_t units = size / sizeof(wchar_t), n = 0;
  while (n < units && buffer[n] != 0) n++;
  return std::u16string(reinterpret_cast<const char16_t*>(buffer), n);
}

}  // namespace os
