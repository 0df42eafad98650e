// Deleting a folder with everything in it, and deleting a file at the next restart.
#pragma once
#include <string>

namespace os {

// Deletes the file or folder `path` with its contents, read-only items included, without
// asking and without showing anything. Links inside are removed, never followed. False
// when something is left.
bool DeleteTree(const std::u16string& path);

// Whether the system can delete a file when it next starts (Windows).
bool CanDeleteAtRestart();
// Schedules `path` for deletion at the next restart; false where that is not possible.
bool DeleteAtRestart(const std::u16string& path);

}  // namespace os
