// Windows security descriptors on files: the privileges needed to set them and the call
// that sets them. Systems without such descriptors (POSIX) report that they have none, and
// the callers skip the data.
#pragma once
#include <vector>

#include "base/types.h"

namespace os {

// Whether files carry Windows security descriptors here.
bool HasFileSecurity();

// Opens the process token and enables the security and restore privileges. False when the
// token cannot be opened. `securityGranted` tells whether the security privilege (needed
// for system access lists) was enabled: both calls succeeded and left no error behind.
bool EnableSecurityPrivileges(bool& securityGranted);

// Sets owner, group and discretionary access list of a file or folder from a self-relative
// descriptor, and the system access list too with `withSystemList`. The caller has checked
// the descriptor's layout. The wide name is used when not empty.
bool SetFileSecurityFrom(const char* name, const char16_t* nameW, const u8* descriptor,
                         bool withSystemList);

// Owner, group and discretionary access list of a file or folder as a self-relative
// descriptor; false where files have none or the call fails.
bool GetFileSecurityOf(const char16_t* nameW, std::vector<u8>& descriptor);

}  // namespace os
