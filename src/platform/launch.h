// Starting a program or opening a document, and waiting for what was started. Windows goes
// through the shell (ShellExecuteExW); POSIX spawns executables directly and hands other
// files to xdg-open, never through a command interpreter.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/types.h"

namespace os {

using ProcessHandle = std::intptr_t;
constexpr ProcessHandle kNoProcess = 0;

struct LaunchRequest {
  std::u16string file;        // program or document, '\' separators
  std::u16string parameters;  // one command-line text (Windows)
  std::vector<std::u16string> arguments;  // the same text cut into words (POSIX)
  std::u16string verb;        // empty: the default action
  bool showErrors = false;    // let the system report a failure itself
};

// False when nothing could be started. `process` is kNoProcess when the system started
// something without giving a handle (a document passed to a running program).
bool LaunchProgram(const LaunchRequest& request, ProcessHandle& process);
// Up to `milliseconds` for a started GUI program to wait for input; nothing on POSIX.
void WaitForInputIdle(ProcessHandle process, u32 milliseconds);
// Waits until the process ends. On Windows it waits in steps of 10 ms and takes one waiting
// window message off the queue after each step, without acting on it.
void WaitForProcess(ProcessHandle process);
void CloseProcess(ProcessHandle process);
// POSIX: `file` is an executable the system runs itself (as an ".exe" on Windows), not a
// document handed to another program. Windows: false, the extension decides there.
bool IsDirectExecutable(const std::u16string& file);
void SleepMilliseconds(u32 milliseconds);

}  // namespace os
