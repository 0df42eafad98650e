// Depth-first removal relative to open folder descriptors, so a name swapped for a link
// while the walk runs cannot lead it out of the tree; links are removed as names. Write
// permission is given back to each folder first, as read-only items go on Windows too.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/os.h"
#include "platform/posix/path_posix.h"
#include "platform/tree_delete.h"

namespace os {
namespace {

constexpr int kMaxDepth = 256;

// Removes everything inside the open folder `fd` (which it closes).
bool EmptyFolder(int fd, int depth) {
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return false;
  }
  std::vector<std::string> names;
  while (struct dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  bool ok = true;
  for (const std::string& name : names) {
    struct stat st;
    if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      int child = -1;
      if (depth < kMaxDepth) {
        fchmodat(fd, name.c_str(), st.st_mode | S_IRWXU, 0);
        child = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      }
      if (child < 0 || !EmptyFolder(child, depth + 1)) {
        ok = false;
        continue;
      }
      if (unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0) ok = false;
    } else if (unlinkat(fd, name.c_str(), 0) != 0) {
      ok = false;
    }
  }
  closedir(dir);
  return ok;
}

}  // namespace

bool DeleteTree(const std::u16string& path) {
  if (path.empty()) return false;
  std::string host = ToHostPath(path);
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) {
    SetErrorFromErrno(errno, host);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) return unlink(host.c_str()) == 0;
  chmod(host.c_str(), st.st_mode | S_IRWXU);
  int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 || !EmptyFolder(fd, 0)) return false;
  return rmdir(host.c_str()) == 0;
}

bool CanDeleteAtRestart() { return false; }
bool DeleteAtRestart(const std::u16string&) { return false; }

}  // namespace os
