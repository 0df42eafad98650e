// An executable file is spawned with its arguments as separate words; any other existing
// file goes to xdg-open as one argument. A name that does not exist and holds no separator
// is looked up along PATH, as the Windows shell does. Nothing passes through a shell.
#include <errno.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/launch.h"
#include "platform/os.h"
#include "platform/posix/path_posix.h"

extern char** environ;

namespace os {
namespace {

bool Spawn(const std::string& program, bool searchPath, const std::vector<std::string>& args,
           ProcessHandle& process) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = searchPath ? posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ)
                      : posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    SetErrorFromErrno(rc, program);
    return false;
  }
  process = ProcessHandle(pid);
  return true;
}

}  // namespace

bool IsDirectExecutable(const std::u16string& file) {
  std::string path = ToHostPath(file);
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool LaunchProgram(const LaunchRequest& request, ProcessHandle& process) {
  process = kNoProcess;
  if (request.file.empty()) return false;
  std::string path = ToHostPath(request.file);
  std::vector<std::string> args;
  for (const std::u16string& a : request.arguments) args.push_back(Utf16ToUtf8(a));
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0) {
      // "./name" keeps a relative name from being looked up along PATH.
      if (path.find('/') == std::string::npos) path = "./" + path;
      return Spawn(path, false, args, process);
    }
    // "--" is not understood by xdg-open; a leading '-' is kept away by the "./" prefix.
    if (path[0] == '-') path = "./" + path;
    return Spawn("xdg-open", true, {path}, process);
  }
  if (path.find('/') != std::string::npos) {
    SetErrorFromErrno(ENOENT, path);
    return false;
  }
  return Spawn(path, true, args, process);
}

void WaitForInputIdle(ProcessHandle, u32) {}

void WaitForProcess(ProcessHandle process) {
  if (process == kNoProcess) return;
  int status = 0;
  while (waitpid(pid_t(process), &status, 0) < 0 && errno == EINTR) {
  }
}

// The child was reaped by WaitForProcess, or runs on unwaited; a handle is only a number.
void CloseProcess(ProcessHandle) {}

void SleepMilliseconds(u32 milliseconds) {
  struct timespec ts;
  ts.tv_sec = milliseconds / 1000;
  ts.tv_nsec = long(milliseconds % 1000) * 1000000;
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace os
