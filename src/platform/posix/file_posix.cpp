// The file object's system calls on POSIX. Sharing modes do not exist here and are
// ignored. A file without write bits behaves as a read-only file does on Windows: it
// cannot be replaced or opened for writing, also by root.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file.h"
#include "platform/os.h"
#include "platform/posix/path_posix.h"

namespace os {
namespace {


bool IsReadOnlyFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
}

FileHandle Fail(int e, const std::string& path) {
  SetErrorFromErrno(e, path);
  return kNoFile;
}

}  // namespace

FileHandle FileOpen(const char* name, const char16_t* nameW, bool forUpdate, bool,
                    bool sequentialHint) {
  std::string path = HostPathOf(name, nameW);
  if (forUpdate && IsReadOnlyFile(path)) return Fail(EACCES, path);
  int fd = open(path.c_str(), (forUpdate ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return Fail(errno, path);
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {  // folders are no files here
    close(fd);
    return Fail(EACCES, path);
  }
  if (sequentialHint) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return fd;
}

FileHandle FileCreate(const char* name, const char16_t* nameW, bool) {
  std::string path = HostPathOf(name, nameW);
  if (IsReadOnlyFile(path)) return Fail(EACCES, path);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Fail(errno, path);
  return fd;
}

bool FileClose(FileHandle h) {
  if (close(int(h)) == 0) return true;
  SetLastError(ErrnoToSystemError(errno));
  return false;
}

bool FileRead(FileHandle h, void* buffer, u32 size, u32& done) {
  done = 0;
  for (;;) {
    ssize_t n = read(int(h), buffer, size);
    if (n >= 0) {
      done = u32(n);
      return true;
    }
    if (errno != EINTR) break;
  }
  SetLastError(ErrnoToSystemError(errno));
  return false;
}

bool FileWrite(FileHandle h, const void* buffer, u32 size, u32& done) {
  done = 0;
  const char* p = static_cast<const char*>(buffer);
  while (done < size) {
    ssize_t n = write(int(h), p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      SetLastError(ErrnoToSystemError(n < 0 ? errno : ENOSPC));
      return false;
    }
    done += u32(n);
  }
  return true;
}

bool FileSeek(FileHandle h, i64 offset, int method, i64& position) {
  static const int kWhence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (method < 0 || method > 2) {
    SetLastError(ErrnoToSystemError(EINVAL));
    return false;
  }
  off_t r = lseek(int(h), off_t(offset), kWhence[method]);
  if (r < 0) {
    SetLastError(ErrnoToSystemError(errno));
    return false;
  }
  position = i64(r);
  return true;
}

bool FileTruncate(FileHandle h) {
  off_t pos = lseek(int(h), 0, SEEK_CUR);
  if (pos < 0 || ftruncate(int(h), pos) != 0) {
    SetLastError(ErrnoToSystemError(errno));
    return false;
  }
  return true;
}

bool FileSetTimes(FileHandle h, const u64*, const u64* accessed, const u64* modified) {
  if (accessed == nullptr && modified == nullptr) return true;
  struct timespec ts[2] = {FileTimeToTimespec(accessed), FileTimeToTimespec(modified)};
  if (futimens(int(h), ts) != 0) {
    SetLastError(ErrnoToSystemError(errno));
    return false;
  }
  return true;
}

bool FileIsDevice(FileHandle h) {
  struct stat st;
  if (fstat(int(h), &st) != 0) return false;
  return S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

bool CanSetCreationTime() { return false; }

}  // namespace os
