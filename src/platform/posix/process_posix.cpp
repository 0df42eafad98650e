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

// Kept apart from errno, as Windows keeps its own value: only failing platform calls change
// it, so library calls in between (a terminal write) cannot disturb it.
namespace {
u32 g_lastError = 0;
}
u32 LastError() { return g_lastError; }
void SetLastError(u32 value) { g_lastError = value; }

bool IsEmulatedWindows() { return false; }

std::u16string CurrentDirectory() {
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf) == nullptr) return {};
  return FromHostPath(buf);
}

}  // namespace os
