// The script's Shortcut: a link to a program of the destination on the desktop, in the
// start menu or among the programs started at logon. Nothing is reported.
#pragma once
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/shell_folder.h"

struct ShortcutTarget {
  std::u16string target, arguments;
};
// Target and arguments of Field 1: a quoted target and what follows its closing quote; or
// the whole field when it names a file; or the last split at a blank or '/' whose left
// part names a file (after a blank the arguments start past the blanks, a '/' stays with
// them); or else the whole field. `isFile` tells whether a name is an existing file.
ShortcutTarget SplitShortcutTarget(std::u16string_view field1,
                                   const std::function<bool(std::u16string_view)>& isFile);
// The same with names of existing files (not folders) relative to the current folder.
ShortcutTarget SplitShortcutTarget(std::u16string_view field1);

// Location code of Field 0: 'P' programs, 'S' start menu, 'T' startup (any case), anything
// else the desktop.
os::ShortcutPlace ShortcutPlaceOf(std::u16string_view field0);

// The name part of Field 4, or of Field 1 when Field 4 is empty, with "." + `extension`
// appended unless it already ends so (any case).
std::u16string ShortcutLinkName(std::u16string_view field4, std::u16string_view field1,
                                std::u16string_view extension);

// The target's text before its last '\'; empty when there is none.
std::u16string WorkingFolderOf(std::u16string_view target);

// Writes the link; empty texts stand for none. False when it could not be saved.
bool CreateShellLink(std::u16string_view target, std::u16string_view linkPath,
                     std::u16string_view description, std::u16string_view iconFile,
                     std::u16string_view arguments);

using ShortcutFolderFinder = std::function<std::u16string(os::ShortcutPlace)>;
// Fields: location, target with arguments, subfolder, description, link name, icon file.
// A subfolder that would leave the location's folder makes no link. `folderOf` gives the
// folder of a location (the system's by default). True when the link was written.
bool CreateShortcutFromScript(std::span<const std::u16string, 6> fields,
                              const ShortcutFolderFinder& folderOf = os::SpecialFolder);
