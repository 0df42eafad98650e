// Name-based file-system services on Win32.
#include <windows.h>

#include "platform/fsops.h"

namespace os {
namespace {

bool Has(const char16_t* s) { return s != nullptr && s[0] != 0; }
const wchar_t* W(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }
const char* N(const char* s) { return s ? s : ""; }
// Joins the two words into one count of 100 ns units.
u64 U(const FILETIME& f) { return (u64(f.dwHighDateTime) << 32) | f.dwLowDateTime; }
FILETIME Ft(u64 v) { return FILETIME{DWORD(v), DWORD(v >> 32)}; }

// Copies one find result. shortName is empty when the entry has no 8.3 name.
void Fill(const WIN32_FIND_DATAW& fd, SearchEntry& e) {
  e.name.assign(reinterpret_cast<const char16_t*>(fd.cFileName));
  e.shortName.assign(reinterpret_cast<const char16_t*>(fd.cAlternateFileName));
  e.size = (u64(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
  e.attributes = fd.dwFileAttributes;
  e.created = U(fd.ftCreationTime);
  e.accessed = U(fd.ftLastAccessTime);
  e.modified = U(fd.ftLastWriteTime);
}

}  // namespace

// INVALID_FILE_ATTRIBUTES, with all bits set, means the name was not found.
u32 GetAttributes(const char* name, const char16_t* nameW) {
  return Has(nameW) ? GetFileAttributesW(W(nameW)) : GetFileAttributesA(N(name));
}

bool SetAttributes(const char* name, const char16_t* nameW, u32 attributes) {
  return (Has(nameW) ? SetFileAttributesW(W(nameW), attributes)
                     : SetFileAttributesA(N(name), attributes)) != 0;
}

// The attribute bits this system keeps, as opposed to bits it ignores.
u32 KeptAttributes() { return kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrFolder | kAttrArchive; }

// Removes files only; a folder name fails.
bool DeleteByName(const char* name, const char16_t* nameW) {
  return (Has(nameW) ? DeleteFileW(W(nameW)) : DeleteFileA(N(name))) != 0;
}

// Makes one level only; fails when the parent is missing or the folder already exists.
bool MakeDirectory(const char* name, const char16_t* nameW) {
  return (Has(nameW) ? CreateDirectoryW(W(nameW), nullptr) : CreateDirectoryA(N(name), nullptr)) != 0;
}

// Takes wide names only and fails when `to` already exists.
bool MovePath(const char16_t* from, const char16_t* to) { return MoveFileW(W(from), W(to)) != 0; }

bool SetFolderTimes(const char16_t* nameW, const u64* created, const u64* accessed,
                    const u64* modified) {
  // A folder opens as a handle only with FILE_FLAG_BACKUP_SEMANTICS.
  HANDLE h = CreateFileW(W(nameW), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  FILETIME c, a, m;
  if (created) c = Ft(*created);
  if (accessed) a = Ft(*accessed);
  if (modified) m = Ft(*modified);
  BOOL ok = SetFileTime(h, created ? &c : nullptr, accessed ? &a : nullptr, modified ? &m : nullptr);
  CloseHandle(h);
  return ok != 0;
}

// Returns kNoSearch when nothing matches; otherwise entry holds the first match and the handle
// must go to SearchClose.
SearchHandle SearchFirst(const char16_t* maskW, SearchEntry& entry) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(W(maskW), &fd);
  if (h == INVALID_HANDLE_VALUE) return kNoSearch;
  Fill(fd, entry);
  return reinterpret_cast<SearchHandle>(h);
}

// False at the end of the list or on error, with entry left unchanged.
bool SearchNext(SearchHandle h, SearchEntry& entry) {
  WIN32_FIND_DATAW fd;
  if (!FindNextFileW(reinterpret_cast<HANDLE>(h), &fd)) return false;
  Fill(fd, entry);
  return true;
}

void SearchClose(SearchHandle h) { FindClose(reinterpret_cast<HANDLE>(h)); }

bool HasShortNames() { return true; }

// Worked out once and kept in a static. On NT it is major*256+minor, so 6.1 gives 0x0601; a non-NT
// platform or a zero result gives 0x0501.
int SystemVersion() {
  static int version = 0;
  if (version == 0) {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    GetVersionExW(&info);
    version = info.dwPlatformId == VER_PLATFORM_WIN32_NT
                  ? int(info.dwMajorVersion * 256 + info.dwMinorVersion)
                  : 0x0501;
    if (version == 0) version = 0x0501;
  }
  return version;
}

}  // namespace os
