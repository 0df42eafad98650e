// The installer's command line: word splitting of a Windows command line and the switches
// -d, -p, -sp, -s, -s1, -s2 and -el ('/' works wherever '-' does).
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct CommandLineOptions {
  std::u16string DestPath;         // -dFOLDER, at most 1023 units
  std::u16string Password;         // -pPASSWORD, at most 127 units
  std::u16string SetupParameters;  // -spPARAMS, at most 1023 units
  bool Elevated = false;           // -el
  int SilentMode = 0;              // -s / -s1: 1, -s2: 2
  bool SilentFromCommandLine = false;

  void wipe();  // clears the password from memory
};

// Cuts a command line into words; the first word (the program) is included.
std::vector<std::u16string> SplitCommandLine(std::u16string_view line);

// Applies the switches among `words`; words[0] is the program and is skipped.
void ParseSwitches(const std::vector<std::u16string>& words, CommandLineOptions& options);
