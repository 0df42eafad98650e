// The one modal dialog inside which the whole installation runs: the script's texts, the
// license, the destination, and on Install the script's actions and the extraction, with
// the status line, the progress bar and the information window kept alive by nested
// message pumping.
#pragma once
#include <windows.h>

#include <string>

#include "base/ui_port.h"
#include "installer/action_window.h"
#include "installer/run_install.h"
#include "installer/ui/win32/html_viewer_window.h"

struct StubResources {
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HBITMAP picture = nullptr;
};

class StartDialog : public UserInterface, public InstallFrontEnd, public ActionWindow {
 public:
  StartDialog(CommandLineOptions& options, const StubResources& resources);
  // Runs the dialog modally; returns when it has ended.
  void run();
  int exitCode() const { return installation_.exitCode(); }

  // UserInterface
  bool showEntryStatus(std::u16string_view name, bool skipping) override;
  void showProgress(u64 done, u64 total) override;
  void logMessage(int messageId, std::u16string_view arg) override;
  void countError(int messageId, std::u16string_view arg) override;
  void pumpMessages() override;
  char askReplace(std::u16string_view path, u64 size, u32 dosTime, bool creatingFile) override;
  bool askPassword(PasswordKind kind, std::u16string_view name, std::u16string& password) override;
  bool askNextVolume(std::u16string& volumeName) override;
  void announceVolume(char command, std::u16string_view volumeName) override;
  bool askYesNo(std::u16string_view caption, std::u16string_view question) override;
  void FinishBeforeExit() override;

  // InstallFrontEnd
  void setTitle(std::u16string_view caption) override;
  void showInfoText(std::u16string_view text) override;
  bool acceptLicense(std::u16string_view caption, std::u16string_view text) override;
  bool confirmDestination(std::u16string&, bool) override { return true; }
  void announceInstall(std::u16string_view line) override { AppendInfoLine(false, line); }
  ActionWindow* window() override { return this; }

  // ActionWindow
  bool hideIfVisible() override;
  void show() override;

 private:
  static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void initialize(HWND dialog);
  void install();
  void cancel();
  void browse();
  void grow();
  void AppendInfoLine(bool highlighted, std::u16string_view text);
  void pumpOneMessage();

  CommandLineOptions& options_;
  StubResources resources_;
  Installation installation_;
  HtmlViewer viewer_;
  HWND dialog_ = nullptr;  // the dialog for its whole life
  // The fields that the callbacks and prompts read.
  HWND DialogWindow = nullptr;  // cleared when the user cancels or closes
  bool Running = false;
  bool FinishedWithErrors = false;
  bool Ended = false;
  int ShownErrorCount = 0;
  bool InfoWindowUsed = false;
  bool grown_ = false;
  DWORD pumpStart_ = 0;
  bool pumpStarted_ = false;
  std::u16string title_;
};

// The typed password is kept for later prompts; main wipes it at exit.
void WipeTypedPassword();
