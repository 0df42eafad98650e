// tovu-pack messages: the template of a message file on standard output.
#include <cstdio>

#include "cli.h"
#include "commands.h"
#include "base/error_state.h"
#include "pack/message_block.h"

int RunMessages(int argc, char** argv, int first) {
  // Any argument other than a help flag is rejected.
  if (first < argc) {
    if (IsHelp(argv[first])) {
      PrintUsage();
      return 0;
    }
    return UsageError("messages takes no arguments (it prints to standard output)");
  }
  std::string text = MessageTemplate();
  // A short write and a failed flush both count as failures, so an error writing to a pipe or a
  // full disk is reported with kWrite.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::fputs("tovu-pack: cannot write the messages to standard output\n", stderr);
    return exitcode::kWrite;
  }
  return 0;
}
