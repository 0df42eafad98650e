// Reading a line without echo from the console (or plainly from a pipe or file).
#include <windows.h>
#include <io.h>

#include <cstdio>

#include "platform/os.h"

namespace os {

namespace {

// Appends code point `cp` as UTF-8; false when it does not fit before the terminator.
bool PutUtf8(char* buffer, size_t size, size_t& n, u32 cp) {
  char tmp[4];
  size_t k;
  if (cp < 0x80) { tmp[0] = char(cp); k = 1; }
  else if (cp < 0x800) { tmp[0] = char(0xC0 | (cp >> 6)); tmp[1] = char(0x80 | (cp & 0x3F)); k = 2; }
  else if (cp < 0x10000) {
    tmp[0] = char(0xE0 | (cp >> 12));
    tmp[1] = char(0x80 | ((cp >> 6) & 0x3F));
    tmp[2] = char(0x80 | (cp & 0x3F));
    k = 3;
  } else {
    tmp[0] = char(0xF0 | (cp >> 18));
    tmp[1] = char(0x80 | ((cp >> 12) & 0x3F));
    tmp[2] = char(0x80 | ((cp >> 6) & 0x3F));
    tmp[3] = char(0x80 | (cp & 0x3F));
    k = 4;
  }
  if (n + k + 1 > size) return false;
  for (size_t i = 0; i < k; i++) buffer[n++] = tmp[i];
  return true;
}

}  // namespace

bool ReadLineWithoutEcho(char* buffer, size_t size, size_t* length) {
  *length = 0;
  if (size == 0) return false;
  buffer[0] = 0;
  // The handle behind the C runtime's stdin, so a reopened stdin is honoured.
  HANDLE in = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdin)));
  if (in == INVALID_HANDLE_VALUE || in == nullptr) return false;
  DWORD saved = 0;
  const bool console = GetConsoleMode(in, &saved) != 0;
  size_t n = 0;
  bool any = false, overflow = false, failed = false;
  if (console) {
    SetConsoleMode(in, (saved & ~DWORD(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT |
                           ENABLE_PROCESSED_INPUT);
    u32 high = 0;  // a pending high surrogate
    for (;;) {
      wchar_t c;
      DWORD got = 0;
      if (!ReadConsoleW(in, &c, 1, &got, nullptr)) {
        failed = true;
        break;
      }
      if (got == 0) break;
      any = true;
      if (c == L'\n') break;
      if (c == L'\r') continue;
      u32 cp = c;
      if (cp >= 0xD800 && cp < 0xDC00) {
        high = cp;
        continue;
      }
      if (cp >= 0xDC00 && cp < 0xE000 && high) cp = 0x10000 + ((high - 0xD800) << 10) + (cp - 0xDC00);
      high = 0;
      if (!overflow && !PutUtf8(buffer, size, n, cp)) overflow = true;
    }
    SetConsoleMode(in, saved);
    std::fputc('\n', stderr);  // the line end was not echoed
  } else {
    for (;;) {
      char c;
      DWORD got = 0;
      if (!ReadFile(in, &c, 1, &got, nullptr)) {
        // A pipe whose writer has gone is the end of input, not an error.
        if (GetLastError() != ERROR_BROKEN_PIPE) failed = true;
        break;
      }
      if (got == 0) break;
      any = true;
      if (c == '\n') break;
      if (n + 1 < size) buffer[n++] = c;
      else overflow = true;
    }
    if (n > 0 && buffer[n - 1] == '\r') n--;
  }
  buffer[n] = 0;
  if (failed || overflow || !any) {
    SecureZeroMemory(buffer, n);
    return false;
  }
  *length = n;
  return true;
}

}  // namespace os
