// UTF-8 for the terminal: what the user reads and types.
#pragma once
#include <string>
#include <string_view>

#include "fs/text.h"
#include "platform/posix/path_posix.h"

inline std::string ToUtf8(std::u16string_view s) { return os::Utf16ToUtf8(s); }

inline std::u16string FromUtf8(std::string_view s) {
  std::u16string out(s.size() + 1, u'\0');
  size_t n = Utf8ToUtf16(s, out.data(), out.size());
  out.resize(n);
  return out;
}
