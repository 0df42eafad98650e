// Starting the programs of the script's Presetup (before extraction) and Setup (after it):
// where the program ends and its parameters begin, which verb, whether and how long the
// installer waits. Nothing is reported; a program that cannot start is skipped.
#pragma once
#include <string>
#include <string_view>

#include "installer/action_window.h"
#include "platform/launch.h"

struct ProgramCommand {
  std::u16string file;        // the program, without the opening double quote
  std::u16string parameters;  // after the character that ended the program
  std::u16string retryFile;   // the command from its first character, cut where file is
};

// Scans from the first character: a double quote jumps to the next one, which ends the
// program; a blank ends it; a '/' after at least one character starts the parameters with
// that '/'. A quote without partner makes the rest the program, without parameters.
ProgramCommand SplitProgramCommand(std::u16string_view command);

// What RunProgram asks of the system; tests put a fake in its place.
class ProgramLauncher {
 public:
  virtual ~ProgramLauncher() = default;
  virtual bool launch(const os::LaunchRequest& request, os::ProcessHandle& process);
  virtual void waitForInputIdle(os::ProcessHandle process, u32 milliseconds);
  virtual void waitForProcess(os::ProcessHandle process);
  virtual void closeProcess(os::ProcessHandle process);
  virtual void sleep(u32 milliseconds);
};
// The launcher that runs real programs.
ProgramLauncher& SystemLauncher();

// Runs `command` for Setup (beforeExtraction false) or Presetup (true), relative to the
// current folder. `window` is hidden while the installer waits (shown again after a
// Presetup); null: no window. True when a program was started.
bool RunProgram(std::u16string_view command, bool beforeExtraction, ActionWindow* window = nullptr,
                ProgramLauncher& launcher = SystemLauncher());
