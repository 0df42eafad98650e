// Folders of the freedesktop conventions. Relative values of the XDG variables are ignored,
// as the base-directory rules ask.
#include <cstdlib>
#include <string>

#include "platform/posix/path_posix.h"
#include "platform/shell_folder.h"

namespace os {
namespace {

// Empty when the variable is unset, empty or relative; only a leading '/' counts as absolute.
std::string AbsoluteVariable(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || v[0] != '/') return {};
  return v;
}

std::string Home() { return AbsoluteVariable("HOME"); }

// `variable` when set, else HOME + `fallback`; empty without either.
std::string Base(const char* variable, const char* fallback) {
  std::string dir = AbsoluteVariable(variable);
  if (dir.empty()) {
    std::string home = Home();
    if (home.empty()) return {};
    dir = home + fallback;
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

}  // namespace

std::u16string TempFolder() {
  std::string dir = AbsoluteVariable("TMPDIR");
  if (dir.empty()) dir = "/tmp";
  std::u16string path = FromHostPath(dir);
  // The result always ends in one separator, so "/tmp" gives "\tmp\".
  if (path.back() != u'\\') path += u'\\';
  return path;
}

std::u16string SpecialFolder(ShortcutPlace place) {
  std::string dir;
  switch (place) {
    case ShortcutPlace::kDesktop:
      dir = Base("XDG_DESKTOP_DIR", "/Desktop");
      break;
    case ShortcutPlace::kPrograms:
    // Programs and Start Menu share one place, the applications folder under the data home.
    case ShortcutPlace::kStartMenu:
      dir = Base("XDG_DATA_HOME", "/.local/share");
      if (!dir.empty()) dir += "/applications";
      break;
    case ShortcutPlace::kStartup:
      dir = Base("XDG_CONFIG_HOME", "/.config");
      if (!dir.empty()) dir += "/autostart";
      break;
  }
  // Without a usable variable or HOME the place has no folder and an empty path is returned.
  if (dir.empty()) return {};
  return FromHostPath(dir);
}

// There is no folder-change notification here, so this does nothing.
void NotifyFolderChanged(const std::u16string&) {}

}  // namespace os
