// POSIX files carry no Windows security descriptors: nothing is enabled or set.
#include "platform/security.h"

namespace os {

bool HasFileSecurity() { return false; }

bool EnableSecurityPrivileges(bool& securityGranted) {
  securityGranted = false;
  return false;
}

bool SetFileSecurityFrom(const char*, const char16_t*, const u8*, bool) { return false; }

bool GetFileSecurityOf(const char16_t*, std::vector<u8>& descriptor) {
  descriptor.clear();
  return false;
}

}  // namespace os
