/*
 * Draws and erases a one-line progress display on standard error. The constructor records the
 * start time, `update` redraws the line in place with a carriage return, and `finish` blanks it.
 * `drawn_` records whether a line is on screen, so `finish` only erases something that was drawn.
 * `last_` holds the time of the latest draw and is used to skip redraws.
 */
#include "progress_bar.h"

#include <cstdio>

namespace {
constexpr int kBarWidth = 30;
}

ProgressBar::ProgressBar(bool enabled)
    : enabled_(enabled), start_(std::chrono::steady_clock::now()), last_(start_) {}

void ProgressBar::update(u64 done, u64 total) {
  if (!enabled_) return;
  auto now = std::chrono::steady_clock::now();
  // The first draw always happens. After that, redraws closer than 100 ms apart are skipped unless
  // `done` has reached `total`, so the final state is always drawn.
  if (drawn_ && now - last_ < std::chrono::milliseconds(100) && done < total) return;
  last_ = now;
  // A `total` of zero shows 100%. For example, 3 of 4 gives 75%, and 75 * 30 / 100 = 22 filled
  // cells.
  int percent = total ? int(done * 100 / total) : 100;
  if (percent > 100) percent = 100;
  int filled = percent * kBarWidth / 100;
  char bar[kBarWidth + 1];
  for (int i = 0; i < kBarWidth; i++) bar[i] = i < filled ? '#' : '-';
  bar[kBarWidth] = 0;
  double seconds = std::chrono::duration<double>(now - start_).count();
  double rate = seconds > 0 ? double(done) / seconds / (1024 * 1024) : 0;
  std::fprintf(stderr, "\r%3d%% [%s] %7.1f MB/s", percent, bar, rate);
  std::fflush(stderr);
  drawn_ = true;
}

void ProgressBar::finish() {
  if (!drawn_) return;
  // Overwrites the line with kBarWidth + 22 = 52 spaces, enough to cover the drawn text at normal
  // rate widths, then returns the cursor to the start.
  std::fprintf(stderr, "\r%*s\r", kBarWidth + 22, "");
  std::fflush(stderr);
  drawn_ = false;
}
