// Searching a folder with a wildcard mask, and looking up one exact name.
#pragma once
#include "base/types.h"
#include "fs/archive_time.h"
#include "platform/fsops.h"

struct FindData {
  char name[1024];        // the mask with its name part replaced by the entry's name
  char16_t nameW[1024];   // the same in UTF-16
  u64 size;
  u32 attributes;
  u32 dosTime;            // modification time, packed
  bool isFolder;
  ArchiveTime modified, created, accessed;  // local time; unset when the system has none
  char16_t shortNameW[1024];                // 8.3 alternate name, possibly empty
  u64 rawCreated, rawAccessed, rawModified; // UTC file times as the system gave them
  u32 flags;
  bool error;             // the search failed for another reason than finding nothing
};

class FindFile {
 public:
  FindFile() = default;
  FindFile(const FindFile&) = delete;
  FindFile& operator=(const FindFile&) = delete;
  ~FindFile();

  // The 8-bit form is converted from the wide one when only that is given. Starts over.
  void setMask(const char* mask, const char16_t* maskW);
  // The next entry, skipping "." and ".."; false at the end (error false) or on failure
  // (error true).
  bool FindNext(FindData& fd);

 private:
  char mask_[1024] = {};
  char16_t maskW_[1024] = {};
  os::SearchHandle handle_ = os::kNoSearch;
  bool first_ = true;
};

// Looks up one exact name; false at once for a name with wildcards.
bool FindSingle(const char* name, const char16_t* nameW, FindData& fd);
