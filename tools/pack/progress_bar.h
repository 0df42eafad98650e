// A one-line progress bar on standard error: percent, bar, rate. Drawn only when standard
// error is a terminal, and at most ten times a second.
#pragma once
#include <chrono>

#include "base/types.h"

class ProgressBar {
 public:
  explicit ProgressBar(bool enabled);
  ~ProgressBar() { finish(); }
  void update(u64 done, u64 total);
  // Clears the line.
  void finish();

 private:
  bool enabled_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_, last_;
};
