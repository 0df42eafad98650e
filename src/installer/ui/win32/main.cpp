// tovu-sfx.exe: the installer core with the Win32 front end. Until the start dialog exists
// the stub installs without a window: the license and the script's questions are message
// boxes, the destination is the script's or -d; error lines are collected and, unless the
// run is silent, shown in one message box at the end.
#include <windows.h>

#include <string>

#include "base/error_state.h"
#include "base/ui_port.h"
#include "installer/run_install.h"
#include "installer/script_settings.h"
#include "locale/message_catalogue.h"
#include "locale/string_table.h"
#include "platform/process.h"

namespace {

const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

class WindowlessUi : public UserInterface, public InstallFrontEnd {
 public:
  void logMessage(int messageId, std::u16string_view arg) override { countError(messageId, arg); }
  void countError(int messageId, std::u16string_view arg) override {
    if (messageId == 0) return;
    log += FormatText(LoadText(messageId), arg);
    log += u"\r\n";
  }
  bool askYesNo(std::u16string_view caption, std::u16string_view question) override {
    return MessageBoxW(nullptr, W(std::u16string(question)), W(std::u16string(caption)),
                       MB_YESNO | MB_ICONQUESTION) == IDYES;
  }

  void setTitle(std::u16string_view caption) override { title = caption; }
  bool acceptLicense(std::u16string_view caption, std::u16string_view text) override {
    std::u16string shown = caption.empty() ? title : std::u16string(caption);
    return MessageBoxW(nullptr, W(std::u16string(text)), W(shown), MB_YESNO | MB_ICONINFORMATION) ==
           IDYES;
  }
  bool confirmDestination(std::u16string&, bool) override { return true; }
  void announceInstall(std::u16string_view) override {}

  std::u16string log, title;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  LoadCatalogue(os::ExecutablePath());
  const wchar_t* line = GetCommandLineW();
  std::u16string text = line ? reinterpret_cast<const char16_t*>(line) : u"";
  CommandLineOptions options;
  ParseSwitches(SplitCommandLine(text), options);
  WindowlessUi ui;
  SetUserInterface(&ui);
  int code = RunInstallation(options, ui);
  options.wipe();
  if (Settings().SilentMode != 1 && !ui.log.empty())
    MessageBoxW(nullptr, W(ui.log), W(std::u16string(LoadText(126))), MB_OK | MB_ICONWARNING);
  SetUserInterface(nullptr);
  ExitProcess(UINT(code));
}
