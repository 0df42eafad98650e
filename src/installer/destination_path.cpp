/*
 * Turns the Path command's value into the destination and remembers the chosen folder per parent
 * folder. ApplyPathCommand stores DefaultPath in Settings() before calling LoadRememberedPath,
 * because that function reads it. SaveRememberedPath later stores the user's choice under the same
 * derived name.
 */
#include "installer/destination_path.h"

#include "installer/script_settings.h"
#include "platform/path.h"
#include "platform/program_files.h"
#include "platform/settings_store.h"

namespace {


// '/' counts as a root only where os::RootIsSeparator() says so.
bool IsRoot(char16_t c) { return c == u'\\' || (c == u'/' && os::RootIsSeparator()); }

// What follows the last of `separators`; the whole text when there is none.
std::u16string_view LastComponent(std::u16string_view path, std::u16string_view separators) {
  size_t cut = path.find_last_of(separators);
  return cut == std::u16string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace

bool ComputeDestinationPath(std::u16string_view value, std::u16string& destination) {
  // Only a leading quote is dropped here; a trailing one is dropped at the end.
  if (!value.empty() && value[0] == u'"') value.remove_prefix(1);
  if (value.size() >= kDestinationSize) return false;
  std::u16string d;
  // ".\App" gives "App", kept relative to the current folder.
  if (value.size() >= 2 && value[0] == u'.' && value[1] == u'\\') {
    if (value.size() == 2) return false;
    d = value.substr(2);
  } else if ((!value.empty() && IsRoot(value[0])) || (value.size() >= 2 && value[1] == u':')) {
    d = value;
  } else {
    // Otherwise the value goes under the program-files folder: "App" gives that folder plus
    // "\App".
    d = os::ProgramFilesFolder();
    if (d.empty()) {
      // Without a program-files folder, the bare value is used.
      d = value;
    } else {
      if (d.back() != u'\\') d += u'\\';
      // Too long together: installing into the program-files folder itself would be wrong,
      // so the command is ignored like any other destination that does not fit.
      if (d.size() + value.size() >= kDestinationSize - 1) return false;
      d += value;
    }
  }
  if (!d.empty() && d.back() == u'"') d.pop_back();
  destination = std::move(d);
  return true;
}

void ApplyPathCommand(ScriptHost& host, std::u16string_view value) {
  if (host.destinationFromCommandLine()) return;
  std::u16string d;
  if (!ComputeDestinationPath(value, d)) return;
  ScriptSettings& settings = Settings();
  settings.DefaultPath = d;
  // d is replaced only when something usable is remembered; otherwise the computed path reaches
  // the box.
  LoadRememberedPath(d);
  host.setDestinationBox(d, settings.DefaultPath);
}

bool RememberedValueName(std::u16string_view defaultPath, std::u16string& name) {
  // A path with a NUL cannot be named in the store, and one without separators is not remembered.
  if (defaultPath.find_first_of(u":\\/") == std::u16string_view::npos ||
      defaultPath.find(u'\0') != std::u16string_view::npos)
    return false;
  name.assign(defaultPath);
  for (char16_t& c : name)
    if (c == u':' || c == u'\\' || c == u'/') c = u'%';
  // The check above guarantees at least one '%', so rfind cannot fail. "C:\Apps\Tool" becomes
  // "C%%Apps%Tool" and is cut to "C%%Apps".
  name.resize(name.rfind(u'%'));  // a "%" of the path itself counts as well
  return true;
}

bool LoadRememberedPath(std::u16string& path) {
  const std::u16string& defaultPath = Settings().DefaultPath;
  std::u16string name, stored;
  if (!RememberedValueName(defaultPath, name)) return false;
  if (!os::LoadStoredPath(name, kDestinationSize, stored)) return false;
  // Only the stored folder's parent, up to its last separator, is kept.
  size_t cut = stored.find_last_of(u"\\/");
  if (cut == std::u16string::npos) return false;  // nothing to put the component into
  std::u16string_view last = LastComponent(defaultPath, u":\\/");
  // Stored "D:\Soft\Old" with DefaultPath "C:\Program Files\App" gives "D:\Soft\App", if it fits.
  if (cut + 1 + last.size() >= kDestinationSize) return false;
  path = stored.substr(0, cut + 1);
  path += last;
  return true;
}

bool SaveRememberedPath(std::u16string_view chosen) {
  std::u16string name;
  if (Settings().DefaultPath.empty() || !RememberedValueName(Settings().DefaultPath, name))
    return false;
  if (chosen.size() >= kDestinationSize || chosen.find(u'\0') != std::u16string_view::npos)
    return false;
  return os::SaveStoredPath(name, chosen);
}
