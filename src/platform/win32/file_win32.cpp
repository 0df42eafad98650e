// The file object's system calls on Win32.
#include <windows.h>

#include "platform/file.h"

namespace os {
namespace {

// FileHandle carries the HANDLE bits unchanged.
HANDLE H(FileHandle h) { return reinterpret_cast<HANDLE>(h); }
// INVALID_HANDLE_VALUE becomes kNoFile, so callers test a single sentinel.
FileHandle F(HANDLE h) { return h == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<FileHandle>(h); }
// Every name-taking call prefers the wide name when it is non-empty and otherwise uses the narrow
// one, with null read as "".
bool Has(const char16_t* s) { return s != nullptr && s[0] != 0; }
const wchar_t* W(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }

// Splits a 64-bit file time into its low and high 32-bit words.
FILETIME Ft(u64 v) { return FILETIME{DWORD(v), DWORD(v >> 32)}; }

}  // namespace

// Opens existing files only. Reading is always allowed and writing only with forUpdate; other
// openers may always read, and may write only with shareWrite.
FileHandle FileOpen(const char* name, const char16_t* nameW, bool forUpdate, bool shareWrite,
                    bool sequentialHint) {
  DWORD access = GENERIC_READ | (forUpdate ? GENERIC_WRITE : 0);
  DWORD share = FILE_SHARE_READ | (shareWrite ? FILE_SHARE_WRITE : 0);
  DWORD flags = sequentialHint ? FILE_FLAG_SEQUENTIAL_SCAN : 0;
  HANDLE h = Has(nameW) ? CreateFileW(W(nameW), access, share, nullptr, OPEN_EXISTING, flags, nullptr)
                        : CreateFileA(name ? name : "", access, share, nullptr, OPEN_EXISTING, flags, nullptr);
  return F(h);
}

// CREATE_ALWAYS cuts an existing file to zero length or makes a new one.
FileHandle FileCreate(const char* name, const char16_t* nameW, bool shareRead) {
  DWORD access = GENERIC_READ | GENERIC_WRITE;
  DWORD share = shareRead ? FILE_SHARE_READ : 0;
  HANDLE h = Has(nameW) ? CreateFileW(W(nameW), access, share, nullptr, CREATE_ALWAYS, 0, nullptr)
                        : CreateFileA(name ? name : "", access, share, nullptr, CREATE_ALWAYS, 0, nullptr);
  return F(h);
}

bool FileClose(FileHandle h) { return CloseHandle(H(h)) != 0; }

bool FileRead(FileHandle h, void* buffer, u32 size, u32& done) {
  DWORD n = 0;
  BOOL ok = ReadFile(H(h), buffer, size, &n, nullptr);
  done = n;
  return ok != 0;
}

bool FileWrite(FileHandle h, const void* buffer, u32 size, u32& done) {
  DWORD n = 0;
  BOOL ok = WriteFile(H(h), buffer, size, &n, nullptr);
  done = n;
  return ok != 0;
}

bool FileSeek(FileHandle h, i64 offset, int method, i64& position) {
  static const DWORD kMethods[3] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
  // Method 0, 1 and 2 map to begin, current and end; any other value fails.
  if (method < 0 || method > 2) return false;
  LONG high = LONG(offset >> 32);
  ::SetLastError(NO_ERROR);
  DWORD low = SetFilePointer(H(h), LONG(u32(offset)), &high, kMethods[method]);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return false;
  // high was updated by the call; together with low it gives the new position.
  position = i64((u64(u32(high)) << 32) | low);
  return true;
}

// Ends the file at the current file pointer.
bool FileTruncate(FileHandle h) { return SetEndOfFile(H(h)) != 0; }

// A null pointer leaves that time unchanged; only the FILETIMEs actually passed are filled and
// handed on.
bool FileSetTimes(FileHandle h, const u64* created, const u64* accessed, const u64* modified) {
  FILETIME c, a, m;
  if (created) c = Ft(*created);
  if (accessed) a = Ft(*accessed);
  if (modified) m = Ft(*modified);
  return SetFileTime(H(h), created ? &c : nullptr, accessed ? &a : nullptr,
                     modified ? &m : nullptr) != 0;
}

// Consoles and pipes count as devices; disk files and unknown types do not.
bool FileIsDevice(FileHandle h) {
  DWORD type = GetFileType(H(h));
  return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

bool CanSetCreationTime() { return true; }

}  // namespace os
