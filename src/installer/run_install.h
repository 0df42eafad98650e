// The installation run shared by both stubs: the script's passes, the destination, the
// extraction and the actions around it. The front end shows what the start dialog shows;
// everything else goes through the UI port.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "installer/action_window.h"
#include "installer/command_line.h"

class InstallFrontEnd {
 public:
  virtual ~InstallFrontEnd() = default;
  virtual void setTitle(std::u16string_view) {}
  // The script's text: pieces joined by "<br>", simple markup. Not called in silent runs.
  virtual void showInfoText(std::u16string_view) {}
  // False when the user refuses the license.
  virtual bool acceptLicense(std::u16string_view caption, std::u16string_view text) = 0;
  // The user confirms or edits the destination (only confirms when not `editable`); false
  // cancels. Not called in silent runs.
  virtual bool confirmDestination(std::u16string& destination, bool editable) = 0;
  // The first line of the log: where the files go.
  virtual void announceInstall(std::u16string_view line) = 0;
  // The window hidden while a setup program runs; none by default.
  virtual ActionWindow* window() { return nullptr; }
};

// One run in two steps, as the start dialog needs them: prepare() while the dialog
// initialises (the script, its text and license, the proposed destination), perform() when
// the user presses Install.
class Installation {
 public:
  Installation(CommandLineOptions& options, InstallFrontEnd& frontEnd);
  ~Installation();
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

  // False when the run ends here: no executable, the license refused, the temporary
  // folder's question declined.
  bool prepare();
  // The destination proposed by -d, the script or the current folder; the front end may
  // change it before perform().
  std::u16string& destination() { return destination_; }
  // Whether the user may choose another destination (not for a temporary folder).
  bool destinationEditable() const;
  // Installs into destination(): the actions before, the extraction, the actions after.
  void perform();
  // Whether the executable carries a script (known after prepare()).
  bool hasScript() const { return !script_.empty(); }
  // The user cancelled outside perform().
  void cancel();
  // The error state's code, or 255 when the user cancelled before anything failed.
  int exitCode() const;

 private:
  struct Host;
  CommandLineOptions& options_;
  InstallFrontEnd& frontEnd_;
  std::u16string exe_, script_, destination_;
  std::unique_ptr<Host> host_;
  int earlyCode_ = 0;
};

// prepare(), the front end's confirmation unless silent, perform(); the exit code.
int RunInstallation(CommandLineOptions& options, InstallFrontEnd& frontEnd);
