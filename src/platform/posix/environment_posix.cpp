// %NAME% expansion as the Windows shell does it: a defined name is replaced by its value, an
// undefined one (and "%%") is copied with its percent signs, a "%" without partner stays.
#include <stdlib.h>

#include "platform/environment.h"
#include "platform/posix/path_posix.h"

namespace os {

namespace {

// The value of a variable, or null. Names that no environment can hold are undefined.
const char* LookUp(std::u16string_view name) {
  if (name.empty() || name.find(u'=') != std::u16string_view::npos ||
      name.find(u'\0') != std::u16string_view::npos)
    return nullptr;
  return getenv(Utf16ToUtf8(name).c_str());
}

}  // namespace

bool ExpandEnvironment(std::u16string_view text, size_t limit, std::u16string& out) {
  out.clear();
  size_t i = 0;
  while (i < text.size()) {
    size_t open = text.find(u'%', i);
    size_t close = open == std::u16string_view::npos ? open : text.find(u'%', open + 1);
    if (close == std::u16string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, open - i));
    const char* value = LookUp(text.substr(open + 1, close - open - 1));
    if (value != nullptr)
      out += FromHostPath(value);
    else
      out.append(text.substr(open, close + 1 - open));
    i = close + 1;
    if (out.size() >= limit) return false;
  }
  return out.size() < limit;
}

bool SetEnvironmentValue(std::u16string_view name, std::u16string_view value) {
  if (name.empty() || name.find(u'=') != std::u16string_view::npos ||
      name.find(u'\0') != std::u16string_view::npos ||
      value.find(u'\0') != std::u16string_view::npos)
    return false;
  return setenv(Utf16ToUtf8(name).c_str(), ToHostPath(value).c_str(), 1) == 0;
}

}  // namespace os
