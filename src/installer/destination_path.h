// The destination that the script's Path command proposes, and the memory of the folder the
// user chose last time for installers with the same parent folder.
#pragma once
#include <string>
#include <string_view>

#include "installer/script_host.h"

constexpr size_t kDestinationSize = 1024;  // a destination keeps at most 1023 characters

// Path's value to the destination D (steps before the memory is consulted). False when the
// command is to be ignored: too long, ".\" alone, or too long once placed in the
// program-files folder.
[[nodiscard]] bool ComputeDestinationPath(std::u16string_view value, std::u16string& destination);

// The whole Path command: DefaultPath, the remembered folder and the destination box.
// Nothing happens when the command line named the destination.
void ApplyPathCommand(ScriptHost& host, std::u16string_view value);

// The value name under which a destination is remembered: ":", "\" and "/" become "%", and
// the last "%" goes with what follows it (C:\Program Files\App gives C%%Program Files).
// False for a path without any of those separators, or one no store can name: such a
// destination is not remembered.
[[nodiscard]] bool RememberedValueName(std::u16string_view defaultPath, std::u16string& name);

// Replaces `path` by the remembered folder for Settings().DefaultPath: its last component
// becomes DefaultPath's last component. False (and `path` unchanged) when nothing usable is
// remembered.
bool LoadRememberedPath(std::u16string& path);

// Remembers `chosen` under the name made from Settings().DefaultPath; nothing when that is
// empty or cannot be named. False when nothing was stored.
bool SaveRememberedPath(std::u16string_view chosen);
