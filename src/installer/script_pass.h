// The script interpreter: one walk over the whole script per pass, each command acting only
// in its own pass (options in every pass). Results go to Settings() and the host.
#pragma once
#include <string_view>

#include "installer/script_host.h"

// The passes in the order the start dialog runs them.
enum ScriptPass : int {
  kPassOptions = 7,   // TempMode flag, SavePath
  kPassDialog = 0,    // Text, Title, Path
  kPassLicense = 3,   // License
  kPassTempFolder = 1,// TempMode folder and question
  kPassPresetup = 5,  // Presetup
  kPassDelete = 2,    // Delete
  kPassShortcut = 6,  // Shortcut
  kPassSetup = 4,     // Setup
};

// Runs one pass over `script`; an empty script does nothing.
void RunScriptPass(ScriptHost& host, std::u16string_view script, int pass);
