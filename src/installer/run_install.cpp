#include "installer/run_install.h"

#include "archive/extract_options.h"
#include "base/error_state.h"
#include "base/message_ids.h"
#include "base/ui_port.h"
#include "crypt/crc32.h"
#include "extract/extractor.h"
#include "fs/file_system.h"
#include "fs/path_name.h"
#include "platform/process.h"

int RunInstallation(CommandLineOptions& cl) {
  std::u16string exe = os::ExecutablePath();
  if (exe.empty()) {
    Ui().logMessage(msg::kCannotOpen, u"?");
    return exitcode::kOpen;
  }
  if (!cl.DestPath.empty()) {
    std::u16string dest = cl.DestPath;
    for (auto& c : dest)
      if (c == u'/') c = u'\\';
    (void)CreateAllFolders(nullptr, dest.c_str(), false);
    if (!os::ChangeDirectory(dest)) {
      Ui().logMessage(msg::kCannotCreateFolder, dest);
      Errors().recordCode(exitcode::kCreate);
      return Errors().exitCode;
    }
  }
  Errors().reset();
  InitCrc32Table();
  ExtractOptions options;
  options.archiveNames.add(nullptr, exe.c_str());
  size_t n = cl.Password.size() < kMaxPasswordLength ? cl.Password.size() : kMaxPasswordLength;
  for (size_t i = 0; i < n; i++) options.password[i] = cl.Password[i];
  {
    Extractor extractor;
    extractor.runExtraction(options);
  }
  return Errors().exitCode;
}
