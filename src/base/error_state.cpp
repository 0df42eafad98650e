#include "base/error_state.h"

#include <string>

#include "base/message_ids.h"
#include "base/ui_port.h"
#include "platform/os.h"

namespace {
ErrorState g_errors;
constexpr int kMaxHooks = 8;
FatalExitHook g_hooks[kMaxHooks];
int g_hookCount = 0;
}  // namespace

ErrorState& Errors() { return g_errors; }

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

void AddFatalExitHook(FatalExitHook hook) {
  for (int i = 0; i < g_hookCount; i++)
    if (g_hooks[i] == hook) return;
  if (g_hookCount < kMaxHooks) g_hooks[g_hookCount++] = hook;
}

void failWith(int code) {
  if (code == exitcode::kUserBreak && !g_errors.userBreakAllowed) return;
  g_errors.recordCode(code);
  for (int i = 0; i < g_hookCount; i++) g_hooks[i]();
  Ui().FinishBeforeExit();
  os::ExitProcess(code);
}

void reportMemoryError() {
  // Shown even after a cancel: the log is written directly, not through logMessage.
  Ui().countError(msg::kNotEnoughMemory);
  failWith(exitcode::kMemory);
  os::ExitProcess(exitcode::kMemory);  // failWith with 8 never returns; keeps [[noreturn]] true
}

void reportOpenError(std::u16string_view name) { Ui().logMessage(msg::kCannotOpen, name); }

void reportCreateError(std::u16string_view name) {
  // logMessage keeps the last error so checkLongPath still sees why the create failed.
  Ui().logMessage(msg::kCannotCreate, name);
  checkLongPath(name);
}

void reportReadError(std::u16string_view name, bool fatal) {
  Ui().logMessage(msg::kReadError, name);
  if (fatal) failWith(exitcode::kFatal);
}

void reportWriteError(std::u16string_view name, bool fatal) {
  Ui().logMessage(msg::kWriteError, name);
  if (fatal) failWith(exitcode::kWrite);
}

void reportCloseError(std::u16string_view) {
  Ui().logMessage(msg::kCloseError);
  failWith(exitcode::kFatal);
}

void reportSeekError(std::u16string_view) { failWith(exitcode::kFatal); }

bool askRetryWrite(std::u16string_view name) {
  if (g_errors.silent) return false;
  u32 saved = os::LastError();
  bool retry = Ui().askRetryWrite(name);
  os::SetLastError(saved);
  return retry;
}

void checkLongPath(std::u16string_view name) {
  constexpr u32 kPathNotFound = 3;
  constexpr size_t kMaxPath = 260;
  if (os::LastError() != kPathNotFound) return;
  size_t length = name.size();
  bool full = (!name.empty() && name[0] == u'\\') || (name.size() >= 2 && name[1] == u':');
  if (!full) length += os::CurrentDirectory().size() + 1;
  if (length > kMaxPath) Ui().logMessage(msg::kPathTooLong, u"260");
}
