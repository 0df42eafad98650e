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

// Ends the process with `code` after deleting half-written output and running the final UI
// wait; returns only for a user break while breaks are not allowed.
void failWith(int code);

// Work that must happen before a fatal end, registered by higher layers (the open-files
// table deletes what it created, the installer removes its temporary folder). Run in order
// of registration; a hook registered twice runs once.
using FatalExitHook = void (*)();
void AddFatalExitHook(FatalExitHook hook);

[[noreturn]] void reportMemoryError();
void reportOpenError(std::u16string_view name);
void reportCreateError(std::u16string_view name);
void reportReadError(std::u16string_view name, bool fatal);
void reportWriteError(std::u16string_view name, bool fatal);
void reportCloseError(std::u16string_view name);
void reportSeekError(std::u16string_view name);
bool askRetryWrite(std::u16string_view name);
void checkLongPath(std::u16string_view name);
