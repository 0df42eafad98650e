// The terminal front end of the Linux stub: a one-line progress bar with percent, rate and
// time left, error lines in bold red, and prompts for password, next volume and retries.
// In silent mode only error lines are printed.
#pragma once
#include <chrono>
#include <string>

#include "base/ui_port.h"

class TtyUi : public UserInterface {
 public:
  explicit TtyUi(bool silent);
  ~TtyUi() override;

  bool showEntryStatus(std::u16string_view name, bool skipping) override;
  void showProgress(u64 done, u64 total) override;
  void logMessage(int messageId, std::u16string_view arg) override;
  void countError(int messageId, std::u16string_view arg) override;
  void pumpMessages() override;
  bool askPassword(PasswordKind kind, std::u16string_view name, std::u16string& password) override;
  bool askNextVolume(std::u16string& volumeName) override;
  void announceVolume(char command, std::u16string_view volumeName) override;
  bool askRetryWrite(std::u16string_view name) override;
  void FinishBeforeExit() override;

  int errorCount() const { return errors_; }
  bool cancelled() const;

 private:
  void clearBar();
  void drawBar();
  void printLine(std::u16string_view text, bool error);

  bool silent_;
  bool terminal_;
  bool barShown_ = false;
  bool refused_ = false;
  int errors_ = 0;
  u64 done_ = 0, total_ = 0;
  std::u16string current_;
  std::chrono::steady_clock::time_point start_, lastDraw_;
};
