/*
 * Starts programs through the shell and waits on them. LaunchProgram gives back a process handle
 * that WaitForInputIdle and WaitForProcess use and CloseProcess releases; each of these ignores
 * kNoProcess.
 */
#include <windows.h>
#include <shellapi.h>

#include "platform/launch.h"

namespace os {
namespace {
// An empty field becomes null, which ShellExecuteEx reads as not given: the default verb, or no
// parameters.
const wchar_t* W(const std::u16string& s) {
  return s.empty() ? nullptr : reinterpret_cast<const wchar_t*>(s.c_str());
}
}  // namespace

bool LaunchProgram(const LaunchRequest& request, ProcessHandle& process) {
  process = kNoProcess;
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  // NOCLOSEPROCESS asks for hProcess; DDEWAIT lets a DDE conversation finish before the call
  // returns.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_CONNECTNETDRV | SEE_MASK_FLAG_DDEWAIT;
  if (!request.showErrors) info.fMask |= SEE_MASK_FLAG_NO_UI;
  info.nShow = SW_SHOWNORMAL;
  info.lpFile = W(request.file);
  info.lpParameters = W(request.parameters);
  info.lpVerb = W(request.verb);
  // Without a file name the launch fails without calling the shell.
  if (info.lpFile == nullptr || !ShellExecuteExW(&info)) return false;
  process = ProcessHandle(info.hProcess);
  return true;
}

void WaitForInputIdle(ProcessHandle process, u32 milliseconds) {
  if (process != kNoProcess) ::WaitForInputIdle(HANDLE(process), milliseconds);
}

void WaitForProcess(ProcessHandle process) {
  if (process == kNoProcess) return;
  // Polls every 10 ms and removes one message between polls, so this thread's message queue keeps
  // moving while it waits.
  while (WaitForSingleObject(HANDLE(process), 10) == WAIT_TIMEOUT) {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
  }
}

void CloseProcess(ProcessHandle process) {
  if (process != kNoProcess) CloseHandle(HANDLE(process));
}

void SleepMilliseconds(u32 milliseconds) { ::Sleep(milliseconds); }

bool IsDirectExecutable(const std::u16string&) { return false; }

}  // namespace os
