#include "platform/posix/path_posix.h"

#include <errno.h>

namespace os {

std::string ToHostPath(std::u16string_view path) {
  std::string out;
  out.reserve(path.size());
  for (size_t i = 0; i < path.size(); i++) {
    u32 c = path[i];
    if (c == u'\\') c = u'/';
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < path.size() && path[i + 1] >= 0xDC00 &&
        path[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (path[i + 1] - 0xDC00);
      i++;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;  // an unpaired surrogate has no UTF-8 form
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string FromHostPath(std::string_view path) {
  std::u16string out;
  out.reserve(path.size());
  size_t i = 0;
  while (i < path.size()) {
    u8 b = u8(path[i]);
    u32 c;
    size_t n;
    if (b < 0x80) { c = b; n = 1; }
    else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; n = 2; }
    else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; n = 3; }
    else if ((b & 0xF8) == 0xF0) { c = b & 0x07; n = 4; }
    else { out += u'\uFFFD'; i++; continue; }
    if (i + n > path.size()) { out += u'\uFFFD'; break; }
    bool ok = true;
    for (size_t k = 1; k < n; k++) {
      u8 t = u8(path[i + k]);
      if ((t & 0xC0) != 0x80) { ok = false; break; }
      c = (c << 6) | (t & 0x3F);
    }
    if (!ok) { out += u'\uFFFD'; i++; continue; }
    i += n;
    if (c == u'/') c = u'\\';
    if (c >= 0x10000) {
      c -= 0x10000;
      out += char16_t(0xD800 + (c >> 10));
      out += char16_t(0xDC00 + (c & 0x3FF));
    } else {
      out += char16_t(c);
    }
  }
  return out;
}

u32 ErrnoToSystemError(int e) {
  switch (e) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EACCES: case EPERM: case EROFS: return 5;
    case EEXIST: return 183;
    case ENOSPC: return 112;
    case ENAMETOOLONG: return 206;
    default: return 0x20000000u | u32(e);  // customer bit: a host code without a match
  }
}

int SystemErrorToErrno(u32 code) {
  switch (code) {
    case 0: return 0;
    case 2: return ENOENT;
    case 3: return ENOTDIR;
    case 5: return EACCES;
    case 183: return EEXIST;
    case 112: return ENOSPC;
    case 206: return ENAMETOOLONG;
    default: return (code & 0x20000000u) ? int(code & 0xFFFF) : EIO;
  }
}

}  // namespace os
