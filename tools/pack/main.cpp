// tovu-pack: writes Vyk archives and installers, lists and tests them.
#include <cstring>
#include <string_view>

#include "cli.h"
#include "commands.h"

// Dispatches on argv[1], and each command reads its own arguments from index 2. A missing or
// unknown command exits through UsageError.
int main(int argc, char** argv) {
  if (argc < 2) return UsageError("no command given");
  std::string_view command = argv[1];
  if (IsHelp(command)) {
    PrintUsage();
    return 0;
  }
  if (command == "create") return RunCreate(argc, argv, 2);
  if (command == "list") return RunList(argc, argv, 2);
  if (command == "test") return RunTest(argc, argv, 2);
  if (command == "messages") return RunMessages(argc, argv, 2);
  return UsageError("unknown command '" + std::string(command) +
                    "' (create, list, test or messages)");
}
