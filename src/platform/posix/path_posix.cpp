/*
 * Converts between the program's UTF-16 paths with '\' separators and the host's UTF-8 paths with
 * '/'. It also converts file times to timespec values and errno values to the Windows error
 * numbers kept in LastError. HostPathOf and ToHostPath prepare the names passed to system calls,
 * and FromHostPath brings host names back. SetErrorFromErrno refines not-found errors before
 * storing them. FullPathName resolves "." and ".." in the text alone, asking the system only for
 * the current directory.
 */
#include "platform/posix/path_posix.h"

#include <errno.h>
#include <sys/stat.h>

#include "platform/codepage.h"
#include "platform/os.h"

namespace os {

// A high surrogate followed by a low one joins into one code point. D83D DE00 gives 1F600, which
// is then written as F0 9F 98 80.
std::string Utf16ToUtf8(std::u16string_view path) {
  std::string out;
  out.reserve(path.size());
  for (size_t i = 0; i < path.size(); i++) {
    u32 c = path[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < path.size() && path[i + 1] >= 0xDC00 &&
        path[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (path[i + 1] - 0xDC00);
      i++;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;  // an unpaired surrogate has no UTF-8 form
    }
    // The byte count follows the code point's range; U+00E9, for example, becomes C3 A9.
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

std::string ToHostPath(std::u16string_view path) {
  std::string out = Utf16ToUtf8(path);
  // No byte of a multi-byte UTF-8 sequence equals '\', so only real separators change.
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

struct timespec FileTimeToTimespec(const u64* t) {
  struct timespec ts;
  // UTIME_OMIT tells futimens and utimensat to leave that time as it is; tv_sec is not used then.
  if (t == nullptr) {
    ts.tv_sec = 0;
    ts.tv_nsec = UTIME_OMIT;
  } else {
    // This is the reverse of FileTimeOf: whole seconds are shifted back to 1970, and the remaining
    // units times 100 give nanoseconds.
    ts.tv_sec = time_t(i64(*t / kUnitsPerSecond) - kSecondsTo1970);
    ts.tv_nsec = long(*t % kUnitsPerSecond) * 100;
  }
  return ts;
}

std::u16string FromHostPath(std::string_view path) {
  std::u16string out;
  out.reserve(path.size());
  size_t i = 0;
  while (i < path.size()) {
    u8 b = u8(path[i]);
    u32 c;
    size_t n;
    // The lead byte sets the sequence length. A stray continuation byte or an invalid lead byte
    // gives one U+FFFD and advances one byte.
    if (b < 0x80) { c = b; n = 1; }
    else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; n = 2; }
    else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; n = 3; }
    else if ((b & 0xF8) == 0xF0) { c = b & 0x07; n = 4; }
    else { out += u'\uFFFD'; i++; continue; }
    // A sequence cut off by the end of the text gives one U+FFFD and ends the conversion.
    if (i + n > path.size()) { out += u'\uFFFD'; break; }
    bool ok = true;
    for (size_t k = 1; k < n; k++) {
      u8 t = u8(path[i + k]);
      if ((t & 0xC0) != 0x80) { ok = false; break; }
      c = (c << 6) | (t & 0x3F);
    }
    // Only the lead byte is skipped, so the bytes after it are decoded again from the start.
    if (!ok) { out += u'\uFFFD'; i++; continue; }
    i += n;
    if (c == u'/') c = u'\\';
    // Code points above FFFF are written as a surrogate pair.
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
    // Every permission-like failure, including a folder where a file was expected, becomes access
    // denied.
    case EACCES: case EPERM: case EROFS: case EISDIR: return 5;
    case EEXIST: return 183;
    case ENOSPC: case EDQUOT: return 112;
    case ENAMETOOLONG: return 206;
    case EBADF: return 6;
    case EMFILE: case ENFILE: return 4;
    case EBUSY: case ETXTBSY: return 32;
    case EXDEV: return 17;
    case ENOTEMPTY: return 145;
    case EINVAL: case ESPIPE: return 87;
    case EIO: return 1117;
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
    // A customer-bit code gives back the host errno from its low 16 bits, and any other unlisted
    // code becomes EIO. A code such as 6 therefore does not map back to EBADF.
    default: return (code & 0x20000000u) ? int(code & 0xFFFF) : EIO;
  }
}

void SetErrorFromErrno(int e, const std::string& hostPath) {
  // Not-found becomes path not found (3) when the folder part is missing or is not a folder.
  // "/a/b/c" gives 3 without "/a/b" and 2 with it; a name without '/' stays 2.
  if (e == ENOENT) {
    size_t slash = hostPath.find_last_of('/');
    if (slash != std::string::npos) {
      std::string folder = slash == 0 ? std::string("/") : hostPath.substr(0, slash);
      struct stat st;
      if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) e = ENOTDIR;
    }
  }
  SetLastError(ErrnoToSystemError(e));
}

std::string HostPathOf(const char* name, const char16_t* nameW) {
  // A non-empty wide name wins. Otherwise the narrow name is read in the ANSI code page, and a
  // null name gives an empty path.
  if (nameW != nullptr && nameW[0] != 0) return ToHostPath(nameW);
  std::u16string wide;
  CodePageToWide(CodePage::kAnsi, name ? std::string_view(name) : std::string_view(), wide);
  return ToHostPath(wide);
}

}  // namespace os

#include "platform/path.h"

namespace os {

// On POSIX a path with one leading separator is already full, with no drive to add.
bool RootIsSeparator() { return true; }

std::u16string FullPathName(std::u16string_view path) {
  if (path.empty()) return {};
  auto sep = [](char16_t c) { return c == u'\\' || c == u'/'; };
  std::u16string joined;
  // A relative path is joined to the current folder; if the current folder is unknown, the result
  // is empty.
  if (!sep(path[0])) {
    joined = CurrentDirectory();
    if (joined.empty()) return {};
    joined += u'\\';
  }
  joined += path;
  // Collapse "." and ".." and runs of separators; ".." at the root stays at the root.
  std::u16string out;
  size_t i = 0;
  while (i < joined.size()) {
    while (i < joined.size() && sep(joined[i])) i++;
    size_t start = i;
    while (i < joined.size() && !sep(joined[i])) i++;
    std::u16string_view part(joined.data() + start, i - start);
    if (part.empty() || part == u".") continue;
    if (part == u"..") {
      size_t cut = out.find_last_of(u'\\');
      // ".." drops the last part kept so far; at the root the output is empty and stays empty.
      out.resize(cut == std::u16string::npos ? 0 : cut);
      continue;
    }
    out += u'\\';
    out += part;
  }
  // A trailing separator on the input is kept, and a bare root such as "\" comes out as "\".
  if (out.empty() || sep(path.back())) out += u'\\';
  return out;
}

}  // namespace os
