// tovu-sfx.exe: the installer core with the Win32 front end. Until the start dialog exists
// the stub installs without a window; error lines are collected and, unless the run is
// silent, shown in one message box at the end.
#include <windows.h>

#include <string>

#include "base/error_state.h"
#include "base/ui_port.h"
#include "installer/run_install.h"
#include "locale/string_table.h"

namespace {
class CollectingUi : public UserInterface {
 public:
  void logMessage(int messageId, std::u16string_view arg) override { countError(messageId, arg); }
  void countError(int messageId, std::u16string_view arg) override {
    if (messageId == 0) return;
    log += FormatText(LoadText(messageId), arg);
    log += u"\r\n";
  }
  std::u16string log;
};

const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const wchar_t* line = GetCommandLineW();
  std::u16string text = line ? reinterpret_cast<const char16_t*>(line) : u"";
  CommandLineOptions options;
  ParseSwitches(SplitCommandLine(text), options);
  CollectingUi ui;
  SetUserInterface(&ui);
  int code = RunInstallation(options);
  options.wipe();
  if (options.SilentMode != 1 && !ui.log.empty())
    MessageBoxW(nullptr, W(ui.log), W(std::u16string(LoadText(126))), MB_OK | MB_ICONWARNING);
  SetUserInterface(nullptr);
  ExitProcess(UINT(code));
}
