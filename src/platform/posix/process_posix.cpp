#include <errno.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/os.h"
#include "platform/posix/path_posix.h"

namespace os {

void ExitProcess(int code) {
  // _exit: no static destructors run halfway through a fatal end.
  std::_Exit(code & 0xFF);
}

u32 LastError() { return ErrnoToSystemError(errno); }
void SetLastError(u32 value) { errno = SystemErrorToErrno(value); }

std::u16string CurrentDirectory() {
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf) == nullptr) return {};
  return FromHostPath(buf);
}

}  // namespace os
