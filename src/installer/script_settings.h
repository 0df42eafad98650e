// What the installer script and the command line decide for the whole run: destination,
// silence, update mode, temporary folder and the texts to show. One process-wide record.
#pragma once
#include <optional>
#include <string>

struct ScriptSettings {
  std::u16string DefaultPath;  // computed by the script's Path, at most 1024 units
  int SilentMode = 0;          // 0 waits for the user, 1 hidden, other values start by themselves
  bool SilentFromCommandLine = false;
  bool UpdateNewer = false;
  bool FreshenExisting = false;
  bool UseTempFolder = false;
  bool TempQuestionDeclined = false;
  bool Cancelled = false;
  std::u16string SetupParameters;  // -sp: replaces the parameters of Setup programs
  std::optional<std::u16string> InfoText;
  std::optional<std::u16string> LicenseText;
};

ScriptSettings& Settings();
// All fields back to their start values (tests, and a fresh run).
void ResetScriptSettings();
