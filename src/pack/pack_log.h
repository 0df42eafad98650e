// PackLog: how a packer run is going. Messages go to a sink (the command line prints them to
// standard error) and are kept for tests; the exit code combines like the installer's: a
// warning (1) never hides an error, a fatal error (2) never hides a checksum or file error.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_state.h"

class PackLog {
 public:
  using Sink = std::function<void(std::string_view)>;

  void setSink(Sink sink) { sink_ = std::move(sink); }

  void warning(std::string_view text) { report(exitcode::kWarning, text); }
  void error(std::string_view text) { report(exitcode::kFatal, text); }
  // A message with its own code (3 checksum, 5 write, 6 open, 9 create ...).
  void report(int code, std::string_view text);
  void record(int code);

  int exitCode() const { return code_; }
  bool failed() const { return code_ > exitcode::kWarning; }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  Sink sink_;
  int code_ = 0;
  std::vector<std::string> lines_;
};
