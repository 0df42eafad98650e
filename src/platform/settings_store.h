// Named paths the installer keeps between runs (the remembered destinations). Windows: REG_SZ
// values of the key "Software\DRAXO ToIn" under HKEY_CURRENT_USER. POSIX: the key=value
// file remembered-paths under $XDG_CONFIG_HOME/tovu/ (~/.config/tovu/ when the variable is
// unset or not absolute), paths in host form, rewritten through a temporary file and a rename.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace os {

// The value called `name`; false when it is missing, unreadable, not a text, or longer than
// maxUnits - 1 units.
[[nodiscard]] bool LoadStoredPath(std::u16string_view name, size_t maxUnits, std::u16string& value);
// Creates or replaces the value called `name`.
[[nodiscard]] bool SaveStoredPath(std::u16string_view name, std::u16string_view value);

// Tests move the store so that no user's own memory is read or changed: another key below
// HKEY_CURRENT_USER\Software (Windows) or another file in the tovu config folder (POSIX).
// An empty name returns to the real store. RemoveStore deletes the current store.
void SetStoreNameForTesting(std::u16string_view name);
bool RemoveStoreForTesting();

}  // namespace os
