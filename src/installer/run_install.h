// The installation run shared by both stubs: the script's passes, the destination, the
// extraction and the actions around it. The front end shows what the start dialog shows;
// everything else goes through the UI port.
#pragma once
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

// Returns the exit code: the error state's, or 255 when the user cancelled before anything
// failed.
int RunInstallation(CommandLineOptions& options, InstallFrontEnd& frontEnd);
