// The script's Delete: removes the files and folders of the current folder (the
// destination) that match a mask. The mask comes from the archive and is kept inside the
// current folder. Nothing is reported; what cannot be deleted is moved aside and deleted at
// the next restart where the system can do that, else left.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// A mask that stays inside the current folder (StaysInside).
bool IsSafeDeleteMask(std::u16string_view mask);

// Whether a folder matched by `mask` in `currentFolder` stops the whole command: the
// current folder is a drive or share root (or shorter than four characters, as "/" is)
// and the mask holds a wildcard.
bool StopsAtRoot(std::u16string_view currentFolder, std::u16string_view mask);

// "path.N.tmp": the name a file that cannot be deleted is moved to.
std::u16string RestartDeleteName(std::u16string_view path, unsigned number);

// The first RestartDeleteName of `path` (0, 1, 2 ...) that does not exist; empty when none
// of the first thousand is free.
std::u16string FreeRestartDeleteName(std::u16string_view path);

// Deletes what `mask` matches in the current folder; the number of items removed now.
size_t DeleteMatching(std::u16string_view mask);
