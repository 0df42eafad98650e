// Name-based file-system services on POSIX. Attributes: read-only is the absence of write
// bits, folder is a directory; the others are not kept. There are no short names. Searches
// match the last part of the mask as Windows does: '*' and '?', without regard to case,
// "*.*" for every name.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/codepage.h"
#include "platform/fsops.h"
#include "platform/os.h"
#include "platform/posix/path_posix.h"

namespace os {
namespace {


// Seconds since 1970 are moved to the file-time origin, and nanoseconds become 100 ns units. A
// time before that origin gives 0 instead of wrapping round as an unsigned value.
u64 FileTimeOf(i64 seconds, long nanoseconds) {
  i64 s = seconds + kSecondsTo1970;
  if (s < 0) return 0;
  return u64(s) * kUnitsPerSecond + u64(nanoseconds) / 100;
}

// Only these two bits ever come from a mode, so hidden, system and archive are never reported.
u32 AttributesOf(mode_t mode) {
  u32 a = 0;
  if (S_ISDIR(mode)) a |= kAttrFolder;
  if ((mode & 0222) == 0) a |= kAttrReadOnly;
  return a;
}

// SetErrorFromErrno may turn ENOENT into path-not-found when the folder part of `path` is missing.
void Fail(int e, const std::string& path) { SetErrorFromErrno(e, path); }

// Fills size, attributes and times of `path`; false when it does not exist.
bool Describe(const std::string& path, SearchEntry& e) {
  // The first statx follows a symbolic link. For a link whose target is gone, the second call
  // describes the link itself, so the entry is still listed.
  struct statx sx;
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0 &&
      statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    return false;
  // Folders always report size 0, whatever the host gives for a directory.
  e.size = S_ISDIR(sx.stx_mode) ? 0 : sx.stx_size;
  e.attributes = AttributesOf(sx.stx_mode);
  e.accessed = FileTimeOf(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
  e.modified = FileTimeOf(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  // When the file system gives no birth time, STATX_BTIME is absent from the returned mask and
  // created stays 0.
  e.created = (sx.stx_mask & STATX_BTIME) ? FileTimeOf(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec) : 0;
  e.shortName.clear();
  return true;
}

// '*' any run, '?' one unit, compared upper-cased.
bool Match(std::u16string_view mask, std::u16string_view name) {
  // "*.*" must also match names with no dot, as on Windows. Without this shortcut the loop below
  // would require a '.' in the name.
  if (mask == u"*.*" || mask == u"*") return true;
  // A greedy match that backtracks to the last '*' on a mismatch and lets it take one more unit.
  // For "a*c" and "abcc" the star takes "b", then "bc" when a 'c' is left over, and the match
  // succeeds. Stars left at the end of the mask match the empty rest, so "ab*" matches "ab".
  size_t m = 0, n = 0, starM = std::u16string_view::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == u'*') {
      starM = m++;
      starN = n;
    } else if (m < mask.size() &&
               (mask[m] == u'?' || UpperWide(mask[m]) == UpperWide(name[n]))) {
      m++;
      n++;
    } else if (starM != std::u16string_view::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == u'*') m++;
  return m == mask.size();
}

bool HasWild(std::u16string_view s) { return s.find_first_of(u"*?") != std::u16string_view::npos; }

// SearchFirst allocates a Search and returns its address as the handle, SearchNext reads it, and
// SearchClose frees it.
struct Search {
  DIR* dir = nullptr;
  std::string folder;     // host form, ends with '/' or is empty
  std::u16string pattern;
  // When set, dir stays null and folder and pattern stay empty.
  bool single = false;    // an exact name: one entry, no directory scan
};

// Reads directory entries until one matches; false at the end.
bool NextMatch(Search& s, SearchEntry& e) {
  for (;;) {
    // readdir returns null both at the end and on an error, so errno is cleared first. Only a set
    // errno tells the two apart.
    errno = 0;
    struct dirent* d = readdir(s.dir);
    if (d == nullptr) {
      SetLastError(errno == 0 ? kErrorNoMoreFiles : ErrnoToSystemError(errno));
      return false;
    }
    std::u16string name = FromHostPath(d->d_name);
    // "." and ".." are entries too, and a pattern such as "*" returns them.
    if (!Match(s.pattern, name)) continue;
    if (!Describe(s.folder + d->d_name, e)) continue;  // vanished meanwhile
    e.name = std::move(name);
    return true;
  }
}

}  // namespace

u32 GetAttributes(const char* name, const char16_t* nameW) {
  std::string path = HostPathOf(name, nameW);
  struct stat st;
  // The lstat fallback reports a dangling symbolic link by its own mode instead of failing with
  // not found.
  if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0) {
    Fail(errno, path);
    return kNoAttributes;
  }
  return AttributesOf(st.st_mode);
}

bool SetAttributes(const char* name, const char16_t* nameW, u32 attributes) {
  std::string path = HostPathOf(name, nameW);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    Fail(errno, path);
    return false;
  }
  // Only the read-only bit is acted on. Clearing it adds owner write only when no write bit is set
  // at all, so a mode that already has any write bit is left alone and chmod is skipped.
  mode_t mode = st.st_mode & 07777;
  if (attributes & kAttrReadOnly)
    mode &= mode_t(~0222);
  else if ((mode & 0222) == 0)
    mode |= S_IWUSR;
  if (mode != (st.st_mode & 07777) && chmod(path.c_str(), mode) != 0) {
    Fail(errno, path);
    return false;
  }
  return true;
}

u32 KeptAttributes() { return kAttrReadOnly | kAttrFolder; }

bool DeleteByName(const char* name, const char16_t* nameW) {
  std::string path = HostPathOf(name, nameW);
  struct stat st;
  // A read-only file is not deleted, as on Windows: callers clear its attributes first.
  if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) {
    Fail(EACCES, path);
    return false;
  }
  // unlink fails on a folder, and both EISDIR and EPERM map to access denied.
  if (unlink(path.c_str()) != 0) {
    Fail(errno, path);
    return false;
  }
  return true;
}

bool MakeDirectory(const char* name, const char16_t* nameW) {
  std::string path = HostPathOf(name, nameW);
  if (mkdir(path.c_str(), 0777) != 0) {
    Fail(errno, path);
    return false;
  }
  return true;
}

bool MovePath(const char16_t* from, const char16_t* to) {
  std::string a = ToHostPath(from), b = ToHostPath(to);
  // MoveFile never replaces an existing target.
  if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return true;
  // EINVAL or ENOSYS means the kernel or file system lacks the no-replace flag. The target is then
  // checked by hand before a plain rename, which on its own would replace it.
  if (errno == EINVAL || errno == ENOSYS) {
    struct stat st;
    if (lstat(b.c_str(), &st) == 0) {
      Fail(EEXIST, b);
      return false;
    }
    if (rename(a.c_str(), b.c_str()) == 0) return true;
  }
  // Any other failure, including one from the plain rename, is reported against the source path.
  Fail(errno, a);
  return false;
}

bool SetFolderTimes(const char16_t* nameW, const u64*, const u64* accessed, const u64* modified) {
  std::string path = ToHostPath(nameW);
  struct stat st;
  // The folder must exist even when neither time is to change; the creation time is always
  // ignored.
  if (stat(path.c_str(), &st) != 0) {
    Fail(errno, path);
    return false;
  }
  if (accessed == nullptr && modified == nullptr) return true;
  struct timespec ts[2] = {FileTimeToTimespec(accessed), FileTimeToTimespec(modified)};
  if (utimensat(AT_FDCWD, path.c_str(), ts, 0) != 0) {
    Fail(errno, path);
    return false;
  }
  return true;
}

SearchHandle SearchFirst(const char16_t* maskW, SearchEntry& entry) {
  std::u16string_view mask = maskW ? std::u16string_view(maskW) : std::u16string_view();
  // Either separator divides the mask. The folder keeps its trailing separator and is in host
  // form.
  size_t cut = mask.find_last_of(u"\\/");
  std::u16string_view pattern = cut == std::u16string_view::npos ? mask : mask.substr(cut + 1);
  std::string folder = cut == std::u16string_view::npos ? std::string() : ToHostPath(mask.substr(0, cut + 1));
  if (pattern.empty()) {
    // Appending "x" gives SetErrorFromErrno a name inside the folder. A missing folder then yields
    // 3 and an existing one 2; with no folder part the error stays 2.
    Fail(ENOENT, folder + "x");
    return kNoSearch;
  }
  if (!HasWild(pattern)) {  // one exact name, case as the file system has it
    std::string path = ToHostPath(mask);
    if (!Describe(path, entry)) {
      Fail(errno, path);
      return kNoSearch;
    }
    // The entry is named by the mask's last part exactly as written, not by the name as stored.
    entry.name = std::u16string(pattern);
    // A single search holds no directory, so the first SearchNext on it reports no more files.
    Search* s = new Search;
    s->single = true;
    return reinterpret_cast<SearchHandle>(s);
  }
  // A mask with no folder part searches the current directory.
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? kErrorPathNotFound : ErrnoToSystemError(errno));
    return kNoSearch;
  }
  Search* s = new Search{dir, folder, std::u16string(pattern), false};
  if (!NextMatch(*s, entry)) {
    // A folder with no matching entry reports file not found (2) rather than no more files.
    if (LastError() == kErrorNoMoreFiles) SetLastError(kErrorFileNotFound);
    closedir(dir);
    delete s;
    return kNoSearch;
  }
  return reinterpret_cast<SearchHandle>(s);
}

bool SearchNext(SearchHandle h, SearchEntry& entry) {
  Search* s = reinterpret_cast<Search*>(h);
  if (s->single) {
    SetLastError(kErrorNoMoreFiles);
    return false;
  }
  return NextMatch(*s, entry);
}

// This works for both kinds of search; the handle is freed and must not be used again.
void SearchClose(SearchHandle h) {
  Search* s = reinterpret_cast<Search*>(h);
  if (s->dir) closedir(s->dir);
  delete s;
}

bool HasShortNames() { return false; }

int SystemVersion() { return 0x0501; }

}  // namespace os
