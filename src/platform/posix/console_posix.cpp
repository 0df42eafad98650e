// Reading a line without echo from a terminal (or plainly from a pipe or file).
#include <errno.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

#include "platform/os.h"

namespace os {

bool ReadLineWithoutEcho(char* buffer, size_t size, size_t* length) {
  *length = 0;
  if (size == 0) return false;
  buffer[0] = 0;
  // fileno(stdin) rather than 0, so a reopened stdin is honoured; read() rather than stdio,
  // so the line is not left behind in a stdio buffer.
  const int fd = fileno(stdin);
  termios saved;
  const bool terminal = isatty(fd) && tcgetattr(fd, &saved) == 0;
  if (terminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    quiet.c_lflag |= ECHONL;  // the user still sees the line end
    tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  size_t n = 0;
  bool any = false, overflow = false, failed = false;
  for (;;) {
    char c;
    ssize_t got = read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      failed = true;
      break;
    }
    if (got == 0) break;
    any = true;
    if (c == '\n') break;
    if (n + 1 < size) buffer[n++] = c;
    else overflow = true;
  }
  if (terminal) tcsetattr(fd, TCSAFLUSH, &saved);
  if (n > 0 && buffer[n - 1] == '\r') n--;
  buffer[n] = 0;
  if (failed || overflow || !any) {
    for (size_t i = 0; i < n; i++) static_cast<volatile char*>(buffer)[i] = 0;
    return false;
  }
  *length = n;
  return true;
}

}  // namespace os
