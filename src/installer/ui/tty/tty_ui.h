// The terminal front end of the Linux stub: a one-line progress bar with percent, rate and
// time left, error lines in bold red, and prompts for password, next volume and retries.
// In silent mode only error lines are printed.
#pragma once
#include <chrono>
#include <string>

#include "base/ui_port.h"
#include "installer/run_install.h"

// Also the start dialog's part: title, the script's text, the license (shown, then accepted
// with y), the destination (the default in brackets) and the first log line.
class TtyUi : public UserInterface, public InstallFrontEnd {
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
  bool askYesNo(std::u16string_view caption, std::u16string_view question) override;
  void FinishBeforeExit() override;

  void setTitle(std::u16string_view caption) override;
  void showInfoText(std::u16string_view text) override;
  bool acceptLicense(std::u16string_view caption, std::u16string_view text) override;
  bool confirmDestination(std::u16string& destination, bool editable) override;
  void announceInstall(std::u16string_view line) override;

  int errorCount() const { return errors_; }
  bool cancelled() const;

 private:
  void clearBar();
  void drawBar();
  void printLine(std::u16string_view text, bool error);
  // A y/N question on the terminal; no without a terminal to answer on.
  bool askYes(std::string_view question);

  bool silent_;
  bool terminal_;
  bool barShown_ = false;
  bool refused_ = false;
  int errors_ = 0;
  u64 done_ = 0, total_ = 0;
  std::u16string current_;
  std::chrono::steady_clock::time_point start_, lastDraw_;
};
