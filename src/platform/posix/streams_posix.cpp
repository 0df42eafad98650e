// Alternate data streams on POSIX: the extended attribute "user.NAME" of the host. A
// trailing ":$DATA" (the Windows stream type) is not part of the name.
#include <errno.h>
#include <sys/xattr.h>

#include "platform/os.h"
#include "platform/posix/path_posix.h"
#include "platform/streams.h"

namespace os {
namespace {

// The largest value an extended attribute may hold (XATTR_SIZE_MAX); file systems may
// allow less.
constexpr u64 kMaxAttributeValue = 65536;

std::string AttributeName(std::u16string_view name) {
  static constexpr char16_t kType[] = u":$DATA";
  constexpr size_t kTypeLength = sizeof kType / sizeof kType[0] - 1;
  if (name.size() >= kTypeLength) {
    std::u16string_view tail = name.substr(name.size() - kTypeLength);
    bool same = true;
    for (size_t i = 0; i < kTypeLength; i++) {
      char16_t c = tail[i];
      if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
      same = same && c == kType[i];
    }
    if (same) name = name.substr(0, name.size() - kTypeLength);
  }
  return "user." + ToHostPath(name);
}

void SetStreamError(int e, const std::string& path) {
  if (e == ENOTSUP || e == EOPNOTSUPP)
    SetLastError(kErrorNotSupported);
  else
    SetErrorFromErrno(e, path);
}

}  // namespace

bool StreamsAreFiles() { return false; }

u64 MaxStreamSize() { return kMaxAttributeValue; }

bool WriteStream(const char* host, const char16_t* hostW, std::u16string_view streamName,
                 const u8* data, size_t size) {
  std::string path = HostPathOf(host, hostW);
  std::string attribute = AttributeName(streamName);
  if (size > kMaxAttributeValue) {
    SetErrorFromErrno(E2BIG, path);
    return false;
  }
  if (setxattr(path.c_str(), attribute.c_str(), data, size, 0) != 0) {
    SetStreamError(errno, path);
    return false;
  }
  return true;
}

bool ReadStream(const char* host, const char16_t* hostW, std::u16string_view streamName,
                std::string& data) {
  data.clear();
  std::string path = HostPathOf(host, hostW);
  std::string attribute = AttributeName(streamName);
  // Bounded: the value may change between the size query and the read.
  for (int attempt = 0; attempt < 4; attempt++) {
    ssize_t n = getxattr(path.c_str(), attribute.c_str(), nullptr, 0);
    if (n < 0) break;
    data.resize(size_t(n));
    ssize_t got = getxattr(path.c_str(), attribute.c_str(), data.data(), data.size());
    if (got >= 0) {
      data.resize(size_t(got));
      return true;
    }
    if (errno != ERANGE) break;
  }
  SetStreamError(errno, path);
  data.clear();
  return false;
}

}  // namespace os
