// Alternate data streams on Win32: the file "host:name".
#include <windows.h>

#include <string>

#include "platform/streams.h"

namespace os {
namespace {

// "host:name" in UTF-16; the narrow host is widened from the ANSI code page.
std::wstring StreamPath(const char* host, const char16_t* hostW, std::u16string_view name) {
  // With neither host name given, the path is just ":name".
  std::wstring path;
  if (hostW != nullptr && hostW[0] != 0) {
    path.assign(reinterpret_cast<const wchar_t*>(hostW));
  } else if (host != nullptr && host[0] != 0) {
    // A length of -1 makes n count the terminator; the second resize drops it.
    int n = MultiByteToWideChar(CP_ACP, 0, host, -1, nullptr, 0);
    if (n > 0) {
      path.resize(size_t(n));
      MultiByteToWideChar(CP_ACP, 0, host, -1, path.data(), n);
      path.resize(size_t(n - 1));
    }
  }
  path += L':';
  path.append(reinterpret_cast<const wchar_t*>(name.data()), name.size());
  return path;
}

}  // namespace

bool StreamsAreFiles() { return true; }

// No limit beyond the file system's own.
u64 MaxStreamSize() { return ~u64(0); }

bool WriteStream(const char* host, const char16_t* hostW, std::u16string_view streamName,
                 const u8* data, size_t size) {
  std::wstring path = StreamPath(host, hostW, streamName);
  // CREATE_ALWAYS replaces an earlier stream; no one else may open it while it is written.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  while (ok && size > 0) {
    // WriteFile takes a DWORD count, so data goes in pieces of 0x10000000 bytes (256 MiB); for
    // example, 600 MiB is written as 256, 256 and 88 MiB.
    DWORD piece = size > 0x10000000 ? 0x10000000 : DWORD(size), done = 0;
    // A short write counts as failure.
    ok = WriteFile(h, data, piece, &done, nullptr) && done == piece;
    data += piece;
    size -= piece;
  }
  // The error is saved before CloseHandle and DeleteFileW can overwrite it, then restored after
  // the partial stream is deleted.
  DWORD error = GetLastError();
  ok = CloseHandle(h) && ok;
  if (!ok) {
    DeleteFileW(path.c_str());
    ::SetLastError(error);
  }
  return ok;
}

bool ReadStream(const char* host, const char16_t* hostW, std::u16string_view streamName,
                std::string& data) {
  data.clear();
  std::wstring path = StreamPath(host, hostW, streamName);
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  // Reads in 4 KiB pieces until a zero-byte read. On a read failure it returns false, and data
  // keeps what was read so far.
  char buffer[4096];
  bool ok = true;
  for (;;) {
    DWORD done = 0;
    if (!ReadFile(h, buffer, sizeof buffer, &done, nullptr)) {
      ok = false;
      break;
    }
    if (done == 0) break;
    data.append(buffer, done);
  }
  CloseHandle(h);
  return ok;
}

}  // namespace os
