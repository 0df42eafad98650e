// The user's folders that the installer's actions write into: the temporary folder and
// the places for shortcuts. Paths are UTF-16 with '\' separators.
#pragma once
#include <string>

namespace os {

// The system's temporary folder, ending with '\'; empty when unknown.
std::u16string TempFolder();

enum class ShortcutPlace { kDesktop, kPrograms, kStartMenu, kStartup };
// The folder where shortcuts of `place` go, without trailing separator; empty when the
// system has none. POSIX: the desktop is $XDG_DESKTOP_DIR or ~/Desktop; programs and start
// menu are $XDG_DATA_HOME/applications (default ~/.local/share/applications); startup is
// $XDG_CONFIG_HOME/autostart (default ~/.config/autostart).
std::u16string SpecialFolder(ShortcutPlace place);

// Tells the shell that the content of `folder` changed; nothing where no shell listens.
void NotifyFolderChanged(const std::u16string& folder);

}  // namespace os
