// tovu-sfx for Linux: the installer core with a terminal front end.
#include <vector>

#include "installer/run_install.h"
#include "installer/ui/tty/tty_ui.h"
#include "installer/ui/tty/utf8_text.h"
#include "locale/message_catalogue.h"
#include "platform/os.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  LoadCatalogue(os::ExecutablePath());
  std::vector<std::u16string> words;
  // Every argument, argv[0] included, is converted from UTF-8 before ParseSwitches sees it.
  for (int i = 0; i < argc; i++) words.push_back(FromUtf8(argv[i]));
  CommandLineOptions options;
  ParseSwitches(words, options);
  // The raw words are zeroed once they are parsed, as options.wipe() later does for the parsed
  // copy.
  for (auto& w : words)
    for (auto& c : w) c = 0;
  int code;
  {
    TtyUi ui(options.SilentMode == 1);
    code = RunInstallation(options, ui);
    options.wipe();
  }
  os::ExitProcess(code);
}
