// ErrorState: the process-wide record of how the run is going, its exit-code combination
// rule, the fatal end (failWith) and the standard error reports that lower layers use.
// Names reach the reports already in display form (the file layer picks wide or narrow).
#pragma once
#include <string_view>

#include "base/types.h"

namespace exitcode {
constexpr int kSuccess = 0, kWarning = 1, kFatal = 2, kCrc = 3, kWrite = 5, kOpen = 6,
              kMemory = 8, kCreate = 9, kNoFiles = 10, kUserBreak = 255;
}

struct ErrorState {
  int exitCode = 0;
  bool userBreakAllowed = true;
  bool silent = false;

  void reset() { *this = ErrorState{}; }
  void recordCode(int code);
};

ErrorState& Errors();

// Ends the process with `code` (not the combined one) after deleting half-written output
// and running the final UI wait; returns only for a user break while breaks are not
// allowed. A fatal end that happens during another one ends at once with its code.
void failWith(int code);

// Work that must happen at a fatal end, registered by higher layers: the open-files table
// deletes what it created (before the final UI wait), the installer removes its temporary
// folder (after it). Each stage runs in order of registration; a hook registered twice
// runs once.
using FatalExitHook = void (*)();
enum class FatalExitStage { kBeforeFinish, kAfterFinish };
void AddFatalExitHook(FatalExitHook hook, FatalExitStage stage = FatalExitStage::kBeforeFinish);

// logMessage of the UI port with the system's last-error value kept across the call, as
// the reports need it: lower layers log through this.
void logMessage(int messageId, std::u16string_view arg = {});

// The standard reports. Every name is the one to show: the wide form when not empty, else
// the narrow one converted (the file layer's DisplayName). The log calls keep the
// system's last-error value, which checkLongPath reads after reportCreateError.
[[noreturn]] void reportMemoryError();
void reportOpenError(std::u16string_view name);
void reportCreateError(std::u16string_view name);
void reportReadError(std::u16string_view name, bool fatal);
void reportWriteError(std::u16string_view name, bool fatal);
void reportCloseError(std::u16string_view name);
void reportSeekError(std::u16string_view name);
// The Retry/Cancel question after a failed write; false without asking when silent.
bool askRetryWrite(std::u16string_view name);
// A failed read is never retried.
bool askRetryRead(std::u16string_view name);
// After a failed create with last error 3 (path not found): message 175 when the full
// length of the name (with the current folder for a relative one) exceeds 260.
void checkLongPath(std::u16string_view name);
