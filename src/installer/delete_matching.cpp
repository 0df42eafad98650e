/*
 * Deletes what a mask matches in the current folder. DeleteMatching checks the mask with
 * StaysInside and collects every match before changing anything. It then clears each item's
 * attributes and deletes it. A file that resists is moved to a free "name.N.tmp", and that name is
 * queued for deletion at restart.
 */
#include "installer/delete_matching.h"

#include <vector>

#include "fs/file_system.h"
#include "fs/find_file.h"
#include "fs/path_name.h"
#include "fs/text_case.h"
#include "installer/inside_path.h"
#include "platform/os.h"
#include "platform/tree_delete.h"

namespace {
constexpr size_t kMaxPath = 1024;
constexpr size_t kMaxItems = 1u << 20;       // matches taken from one folder
constexpr unsigned kMaxAsideNames = 1000;    // "name.N.tmp" numbers tried
constexpr int kWindowsNt4 = 0x0400;

// Moves a file that cannot be deleted aside and has the system delete it when it next
// starts.
void DeleteAtRestartAside(const std::u16string& name) {
  // Without restart deletion the file is left where it is, not moved.
  if (!os::CanDeleteAtRestart()) return;
  std::u16string aside = FreeRestartDeleteName(name);
  // The restart deletion is queued for the aside name, and only after the move succeeded.
  if (!aside.empty() && MoveByName(name.c_str(), aside.c_str()))
    (void)os::DeleteAtRestart(aside);
}

}  // namespace

bool IsSafeDeleteMask(std::u16string_view mask) { return StaysInside(mask); }

bool StopsAtRoot(std::u16string_view currentFolder, std::u16string_view mask) {
  // A mask without wildcards names one item, so it never stops the command.
  if (!HasWildcards(mask)) return false;
  std::u16string folder(currentFolder);
  char16_t root[kMaxPath];
  RootOf(folder.c_str(), root, kMaxPath);
  // "C:\" has three units and stops the command; "C:\Apps" is longer than its root and does not.
  return folder.size() < 4 || folder.size() <= std::u16string_view(root).size();
}

std::u16string RestartDeleteName(std::u16string_view path, unsigned number) {
  char16_t digits[24];
  FormatDecimal(number, digits, 24);
  std::u16string name(path);
  name += u'.';
  name += digits;
  name += u".tmp";
  return name;
}

std::u16string FreeRestartDeleteName(std::u16string_view path) {
  for (unsigned n = 0; n < kMaxAsideNames; n++) {
    std::u16string aside = RestartDeleteName(path, n);
    // Longer numbers only lengthen the name, so once one does not fit, none will.
    if (aside.size() >= kMaxPath) return {};
    if (!FileExists(nullptr, aside.c_str())) return aside;
  }
  return {};
}

size_t DeleteMatching(std::u16string_view mask) {
  // An unsafe mask deletes nothing and counts 0.
  if (!IsSafeDeleteMask(mask)) return 0;
  std::u16string current = os::CurrentDirectory();
  if (current.empty()) return 0;
  std::u16string full = current;
  if (full.back() != u'\\') full += u'\\';
  full += mask;
  // A combined path that is too long also gives 0, before any search.
  if (full.size() >= kMaxPath) return 0;

  // All matches first: a name moved aside below may match the mask again.
  std::vector<std::u16string> names;
  std::vector<bool> folders;
  {
    FindFile find;
    find.setMask(nullptr, full.c_str());
    FindData fd;
    // At most kMaxItems matches are taken from one folder.
    while (names.size() < kMaxItems && find.FindNext(fd)) {
      names.emplace_back(fd.nameW);
      folders.push_back(fd.isFolder);
    }
  }
  const bool stopAtFolder = StopsAtRoot(current, mask);
  size_t removed = 0;
  for (size_t i = 0; i < names.size(); i++) {
    const std::u16string& name = names[i];
    (void)SetAttributes(nullptr, name.c_str(), 0);
    if (folders[i]) {
      // break ends the whole command at the first folder, leaving every later match in place too.
      if (stopAtFolder) break;
      // Where SystemVersion() equals kWindowsNt4, folder trees are not removed and the folder goes
      // through DeleteByName below.
      if (SystemVersion() != kWindowsNt4) (void)os::DeleteTree(name);
    }
    // An item already gone, such as a folder DeleteTree removed, counts as removed.
    if (!FileExists(nullptr, name.c_str())) {
      removed++;
      continue;
    }
    if (DeleteByName(nullptr, name.c_str()))
      removed++;
    else
      DeleteAtRestartAside(name);
  }
  return removed;
}
