// The installation run shared by both stubs: the destination, the extraction options and
// the extraction itself. Returns the exit code of the error state.
#pragma once
#include "installer/command_line.h"

int RunInstallation(CommandLineOptions& options);
