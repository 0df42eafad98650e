/*
 * Keeps the exit code of the most serious report: a warning only replaces success, a fatal error
 * only replaces success or a warning, and any other code replaces whatever is stored, so 6
 * followed by 3 leaves 3.
 */
#include "pack/pack_log.h"

void PackLog::record(int code) {
  switch (code) {
    case exitcode::kSuccess:
      break;
    case exitcode::kWarning:
      if (code_ == 0) code_ = code;
      break;
    case exitcode::kFatal:
      if (code_ <= exitcode::kWarning) code_ = code;
      break;
    default:
      code_ = code;
  }
}

void PackLog::report(int code, std::string_view text) {
  record(code);
  lines_.emplace_back(text);
  if (sink_) sink_(text);
}
