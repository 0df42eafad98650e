/*
 * Holds the single ErrorState and the fatal-exit hook lists, and turns reports into UI log lines
 * and process exits. Reports log through logMessage, which saves and restores the system's
 * last-error value around the UI call. checkLongPath can therefore still read the error of the
 * failed create. failWith records its code, then runs the before-finish hooks, FinishBeforeExit
 * and the after-finish hooks once, and exits with the code it was given.
 */
#include "base/error_state.h"

#include <string>

#include "base/message_ids.h"
#include "base/ui_port.h"
#include "base/wide_path.h"
#include "platform/os.h"

namespace {

ErrorState g_errors;

constexpr int kMaxHooks = 8;
struct HookList {
  FatalExitHook hooks[kMaxHooks];
  int count = 0;
};
// Indexed by the FatalExitStage value: kBeforeFinish 0, kAfterFinish 1.
HookList g_hooks[2];  // by FatalExitStage
// Set by the first fatal end, so a failWith reached from a hook or from FinishBeforeExit skips
// them and exits at once.
bool g_ending = false;

void RunHooks(FatalExitStage stage) {
  const HookList& list = g_hooks[int(stage)];
  for (int i = 0; i < list.count; i++) list.hooks[i]();
}

void Log(int id, std::u16string_view arg = {}) { logMessage(id, arg); }

}  // namespace

void logMessage(int messageId, std::u16string_view arg) {
  // A report may be followed by checkLongPath, which reads the value.
  u32 saved = os::LastError();
  Ui().logMessage(messageId, arg);
  os::SetLastError(saved);
}

ErrorState& Errors() { return g_errors; }

// Example: warning 1, then fatal 2, gives 2; a later user break 255 keeps 2; write error 5 then
// overwrites with 5.
void ErrorState::recordCode(int code) {
  switch (code) {
    case exitcode::kWarning:
    case exitcode::kUserBreak:
      if (exitCode == 0) exitCode = code;
      break;
    case exitcode::kFatal:
      if (exitCode == 0 || exitCode == exitcode::kWarning) exitCode = code;
      break;
    default:
      exitCode = code;
  }
}

void AddFatalExitHook(FatalExitHook hook, FatalExitStage stage) {
  HookList& list = g_hooks[int(stage)];
  for (int i = 0; i < list.count; i++)
    if (list.hooks[i] == hook) return;
  // A ninth registration on a stage is dropped without notice.
  if (list.count < kMaxHooks) list.hooks[list.count++] = hook;
}

void failWith(int code) {
  // This is the only path that returns: the break is neither recorded nor acted on.
  if (code == exitcode::kUserBreak && !g_errors.userBreakAllowed) return;
  g_errors.recordCode(code);
  if (!g_ending) {
    g_ending = true;
    RunHooks(FatalExitStage::kBeforeFinish);
    Ui().FinishBeforeExit();
    RunHooks(FatalExitStage::kAfterFinish);
  }
  os::ExitProcess(code);
}

void reportMemoryError() {
  // Shown even after a cancel: the log is written directly, not through logMessage.
  Ui().countError(msg::kNotEnoughMemory);
  failWith(exitcode::kMemory);
  os::ExitProcess(exitcode::kMemory);  // failWith with 8 never returns; keeps [[noreturn]] true
}

void reportOpenError(std::u16string_view name) { Log(msg::kCannotOpen, name); }

void reportCreateError(std::u16string_view name) {
  Log(msg::kCannotCreate, name);
  checkLongPath(name);
}

void reportReadError(std::u16string_view name, bool fatal) {
  Log(msg::kReadError, name);
  if (fatal) failWith(exitcode::kFatal);
}

void reportWriteError(std::u16string_view name, bool fatal) {
  Log(msg::kWriteError, name);
  if (fatal) failWith(exitcode::kWrite);
}

void reportCloseError(std::u16string_view) {
  Log(msg::kCloseError);  // the text has no place for the name
  failWith(exitcode::kFatal);
}

void reportSeekError(std::u16string_view) { failWith(exitcode::kFatal); }

bool askRetryWrite(std::u16string_view name) {
  if (g_errors.silent) return false;
  u32 saved = os::LastError();
  bool retry = Ui().askRetryWrite(name.substr(0, 1023));
  os::SetLastError(saved);
  return retry;
}

bool askRetryRead(std::u16string_view) { return false; }

void checkLongPath(std::u16string_view name) {
  constexpr size_t kMaxPath = 260;
  if (os::LastError() != os::kErrorPathNotFound) return;
  size_t length = name.size();
  // A relative name is measured with the current folder and one separator in front of it.
  if (!IsAbsolutePath(name)) length += os::CurrentDirectory().size() + 1;
  if (length > kMaxPath) Log(msg::kPathTooLong, u"260");
}
