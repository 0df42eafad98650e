/*
 * Turns the six fields of a script Shortcut line into a link file. CreateShortcutFromScript splits
 * field 1 into target and arguments, turns the target and the icon file (field 5) into full names,
 * and asks `folderOf` for the folder of the location coded in field 0. It then appends the
 * subfolder from field 2 once StaysInside accepts it, and names the link from field 4 or field 1
 * with the platform's link extension. Finally it creates the folders, writes the link through
 * os::WriteShellLink and notifies the folder. The target splitter takes a file test as a
 * parameter, so it can be called with a test other than the file system.
 */
#include "installer/shortcut.h"

#include "fs/file_system.h"
#include "fs/path_name.h"
#include "fs/text_case.h"
#include "installer/inside_path.h"
#include "platform/shell_link.h"

namespace {
// This is the size of the full-name buffer. Link paths this long or longer are refused, and names
// this long are not counted as files.
constexpr size_t kMaxPath = 1024;

// Copies the view into a string so that MakeFullName gets a terminated name.
std::u16string FullName(std::u16string_view name) {
  std::u16string source(name);
  char16_t full[kMaxPath];
  MakeFullName(source.c_str(), full, kMaxPath);
  return full;
}

// True only for a non-empty name shorter than kMaxPath whose attributes can be read and are not a
// folder's.
bool IsExistingFile(std::u16string_view name) {
  std::u16string n(name);
  return !n.empty() && n.size() < kMaxPath &&
         !IsFolderAttr(GetAttributes(nullptr, n.c_str())) &&
         GetAttributes(nullptr, n.c_str()) != kNoAttributes;
}

// An empty path stays empty instead of becoming a lone backslash.
void EnsureSeparator(std::u16string& path) {
  if (!path.empty() && path.back() != u'\\') path += u'\\';
}
}  // namespace

// A quoted field yields the text between the quotes, with everything after the closing quote
// unchanged as arguments: "\"C:\\a b\\x.exe\" -q" gives target C:\a b\x.exe and arguments " -q".
// An unquoted field that is a file is the whole target.
ShortcutTarget SplitShortcutTarget(std::u16string_view field1,
                                   const std::function<bool(std::u16string_view)>& isFile) {
  ShortcutTarget result;
  if (!field1.empty() && field1[0] == u'"') {
    size_t close = field1.find(u'"', 1);
    if (close == std::u16string_view::npos) {
      result.target = std::u16string(field1.substr(1));
    } else {
      result.target = std::u16string(field1.substr(1, close - 1));
      result.arguments = std::u16string(field1.substr(close + 1));
    }
    return result;
  }
  result.target = std::u16string(field1);
  if (isFile(field1)) return result;
  // Each blank or '/' after the first character ends a candidate prefix. Every prefix that is a
  // file overwrites the result, so the last one wins. If none matches, the whole field stays the
  // target and there are no arguments.
  for (size_t i = 1; i < field1.size(); i++) {
    char16_t c = field1[i];
    if (c != u' ' && c != u'/') continue;
    std::u16string_view before = field1.substr(0, i);
    if (!isFile(before)) continue;
    size_t argsAt = i;
    // After a blank, the following blanks are skipped; after a '/', the arguments start with that
    // '/'. For "C:\\My App\\x.exe  -s", the prefix "C:\\My" fails and "C:\\My App\\x.exe" matches,
    // giving arguments "-s".
    if (c == u' ')
      while (argsAt < field1.size() && IsBlank(field1[argsAt])) argsAt++;
    result.target = std::u16string(before);
    result.arguments = std::u16string(field1.substr(argsAt));
  }
  return result;
}

ShortcutTarget SplitShortcutTarget(std::u16string_view field1) {
  return SplitShortcutTarget(field1, IsExistingFile);
}

// Reads the first letter without case: P, S or T pick their place, and anything else, including an
// empty field, picks the desktop.
os::ShortcutPlace ShortcutPlaceOf(std::u16string_view field0) {
  char16_t code = field0.empty() ? 0 : UpperChar(field0[0]);
  if (code == u'P') return os::ShortcutPlace::kPrograms;
  if (code == u'S') return os::ShortcutPlace::kStartMenu;
  if (code == u'T') return os::ShortcutPlace::kStartup;
  return os::ShortcutPlace::kDesktop;
}

// Field 1 is used only when field 4 is empty, and only NamePart's result is kept. With extension
// "lnk", "Tool" becomes "Tool.lnk", while "Tool.lnk" stays as it is.
std::u16string ShortcutLinkName(std::u16string_view field4, std::u16string_view field1,
                                std::u16string_view extension) {
  std::u16string source(field4.empty() ? field1 : field4);
  std::u16string name = NamePart(source.c_str());
  std::u16string ext(extension);
  if (!ExtensionEquals(name.c_str(), ext.c_str())) name += u"." + ext;
  return name;
}

// Takes the text before the last backslash, so "C:\\App\\x.exe" gives "C:\\App"; a target without
// a backslash gives an empty folder.
std::u16string WorkingFolderOf(std::u16string_view target) {
  size_t last = target.rfind(u'\\');
  if (last == std::u16string_view::npos) return {};
  return std::u16string(target.substr(0, last));
}

bool CreateShellLink(std::u16string_view target, std::u16string_view linkPath,
                     std::u16string_view description, std::u16string_view iconFile,
                     std::u16string_view arguments) {
  os::ShellLinkRequest request;
  request.target = std::u16string(target);
  request.linkPath = std::u16string(linkPath);
  request.description = std::u16string(description);
  request.iconFile = std::u16string(iconFile);
  request.arguments = std::u16string(arguments);
  // The arguments are passed both as one text and as the words ParameterWords splits them into.
  request.argumentWords = ParameterWords(arguments);
  request.workingFolder = WorkingFolderOf(target);
  return os::WriteShellLink(request);
}

bool CreateShortcutFromScript(std::span<const std::u16string, 6> fields,
                              const ShortcutFolderFinder& folderOf) {
  ShortcutTarget split = SplitShortcutTarget(fields[1]);
  if (split.target.empty()) return false;
  // An empty icon field stays empty rather than becoming a full name.
  std::u16string icon = fields[5].empty() ? std::u16string() : FullName(fields[5]);
  std::u16string target = FullName(split.target);

  std::u16string folder = folderOf(ShortcutPlaceOf(fields[0]));
  // An empty folder from `folderOf` means the location is unknown, so nothing is created.
  if (folder.empty()) return false;
  EnsureSeparator(folder);
  if (!fields[2].empty()) {
    std::u16string_view sub = fields[2];
    while (!sub.empty() && IsSeparator(sub.back())) sub.remove_suffix(1);
    // The subfolder comes from the archive: it may not climb out of the location.
    if (!StaysInside(sub)) return false;
    folder += sub;
    EnsureSeparator(folder);
  }
  std::u16string name = ShortcutLinkName(fields[4], fields[1], os::ShellLinkExtension());
  std::u16string linkPath = folder + name;
  // The length is checked only after the subfolder and the name have been added.
  if (linkPath.size() >= kMaxPath) return false;

  (void)CreateAllFolders(nullptr, linkPath.c_str(), true);
  bool ok = CreateShellLink(target, linkPath, fields[3], icon, split.arguments);
  // The folder is notified whether or not the link was written.
  os::NotifyFolderChanged(folder);
  return ok;
}
