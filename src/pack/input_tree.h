// The packer's inputs: files and folders named on the command line, folders walked to the
// bottom. Each becomes an InputEntry with the name it gets in the archive: relative, UTF-8,
// '\' between components. A named folder is recorded under its own name; "." (or a path
// ending in "/.") records the folder's contents without it.
//
// Symbolic links to files are stored as the files they point to; links to folders met during
// the walk are skipped with a warning (following them could loop), as are sockets, pipes and
// devices. File system errors here are fatal: an installer must not quietly miss a file.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "base/types.h"
#include "pack/pack_log.h"

struct InputEntry {
  std::string name;
  std::filesystem::path source;
  bool directory = false;
  u64 size = 0;
  u64 fileTime = 0;  // modification time, UTC, 100 ns units since 1601
  bool readOnly = false;
};

// Adds `path` and everything below it. False (with the reason in `log`) on a fatal error.
[[nodiscard]] bool CollectInput(const std::string& path, std::vector<InputEntry>& entries,
                                PackLog& log);

// Sorts by name in byte order with the separator first, each folder right after its
// contents, and rejects names given twice. The installer sets a folder's times when it meets
// the folder's entry; files written into it later would change them again.
[[nodiscard]] bool SortInputs(std::vector<InputEntry>& entries, PackLog& log);

// Name order: byte order with the separator first.
bool InputNameLess(std::string_view a, std::string_view b);
// Entry order: name order, where a folder's name counts as followed by a separator and a
// byte above any in a name, so its contents come first and its siblings after it.
bool InputEntryLess(const InputEntry& a, const InputEntry& b);
