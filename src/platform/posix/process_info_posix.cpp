/*
 * Host answers to process facts: the executable path from the /proc/self/exe link, directory
 * changes in host path form, and whether descriptor 2 is a terminal.
 */
#include <limits.h>
#include <unistd.h>

#include "platform/posix/path_posix.h"
#include "platform/process.h"

namespace os {

std::u16string ExecutablePath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  // A failed or empty link read gives an empty path.
  if (n <= 0) return {};
  return FromHostPath(std::string_view(buf, size_t(n)));
}

bool ChangeDirectory(const std::u16string& path) {
  return chdir(ToHostPath(path).c_str()) == 0;
}

bool StderrIsTerminal() { return isatty(2) != 0; }

}  // namespace os
