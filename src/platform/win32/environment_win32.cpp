/*
 * Expands %NAME% references and sets process environment variables through the Win32 calls. Text
 * with a zero unit inside is refused, because the calls take terminated strings and would silently
 * cut it.
 */
#include <windows.h>

#include <vector>

#include "platform/environment.h"

namespace os {

bool ExpandEnvironment(std::u16string_view text, size_t limit, std::u16string& out) {
  out.clear();
  // limit is the output room in UTF-16 units, terminator included, from 1 to 32768.
  if (limit == 0 || limit > 32768 || text.find(u'\0') != std::u16string_view::npos) return false;
  std::wstring source(text.begin(), text.end());
  std::vector<wchar_t> buffer(limit);
  DWORD n = ExpandEnvironmentStringsW(source.c_str(), buffer.data(), DWORD(limit));
  // When the buffer is too small the call returns the size it needs, which exceeds limit, so a
  // long expansion fails instead of being cut.
  if (n == 0 || n > limit) return false;  // n counts the terminator
  out.assign(reinterpret_cast<const char16_t*>(buffer.data()), n - 1);
  return true;
}

bool SetEnvironmentValue(std::u16string_view name, std::u16string_view value) {
  if (name.empty() || name.find(u'\0') != std::u16string_view::npos ||
      value.find(u'\0') != std::u16string_view::npos)
    return false;
  std::wstring n(name.begin(), name.end()), v(value.begin(), value.end());
  return SetEnvironmentVariableW(n.c_str(), v.c_str()) != 0;
}

}  // namespace os
