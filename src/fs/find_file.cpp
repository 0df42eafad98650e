/*
 * Directory search over the platform calls. setMask stores the pattern in both forms and arms a
 * new search. The first FindNext then calls SearchFirst and later calls use SearchNext, and each
 * match fills FindData with the mask's folder part followed by the found name. "." and ".."
 * entries are skipped. FindSingle looks up one wildcard-free name once. fd.error is set only for
 * failures other than not-found or no-more-files.
 */
#include "fs/find_file.h"

#include "fs/path_name.h"
#include "fs/text.h"
#include "platform/os.h"

namespace {

constexpr size_t kUnits = 1024;

// A raw value of 0 means the system gave no time, and it becomes an unset ArchiveTime.
ArchiveTime LocalTimeOf(u64 raw) { return raw == 0 ? ArchiveTime{} : TimeFromFileTime(raw); }

void Fill(const char16_t* maskW, const os::SearchEntry& e, FindData& fd) {
  fd = FindData{};
  // The folder part of the mask is kept, so "dir\*.txt" with a match "a.txt" gives "dir\a.txt".
  size_t folder = size_t(NamePart(maskW) - maskW);
  size_t n = 0;
  // n + 1 < kUnits leaves room for the terminator; a longer name is cut short.
  for (; n < folder && n + 1 < kUnits; n++) fd.nameW[n] = maskW[n];
  for (size_t i = 0; i < e.name.size() && n + 1 < kUnits; i++) fd.nameW[n++] = e.name[i];
  fd.nameW[n] = 0;
  NarrowNameOf(fd.nameW, fd.name, kUnits);
  fd.size = e.size;
  fd.attributes = e.attributes;
  CopyBounded(fd.shortNameW, e.shortName.c_str(), kUnits);
  fd.rawCreated = e.created;
  fd.rawAccessed = e.accessed;
  fd.rawModified = e.modified;
  fd.modified = LocalTimeOf(e.modified);
  fd.created = LocalTimeOf(e.created);
  fd.accessed = LocalTimeOf(e.accessed);
  fd.dosTime = fd.modified.isSet() ? TimeToDos(fd.modified) : 0;
  fd.flags = 0;
  // kNoAttributes has the folder bit set, so it is excluded explicitly.
  fd.isFolder = (e.attributes & os::kAttrFolder) != 0 && e.attributes != os::kNoAttributes;
}

bool IsDotEntry(const char* name) {
  const char* p = NamePart(name);
  return (p[0] == '.' && p[1] == 0) || (p[0] == '.' && p[1] == '.' && p[2] == 0);
}

}  // namespace

FindFile::~FindFile() {
  if (handle_ != os::kNoSearch) os::SearchClose(handle_);
}

void FindFile::setMask(const char* mask, const char16_t* maskW) {
  // Closing any earlier search keeps a reused object from keeping an open handle.
  if (handle_ != os::kNoSearch) os::SearchClose(handle_);
  handle_ = os::kNoSearch;
  CopyBounded(maskW_, maskW ? maskW : u"", kUnits);
  if (mask != nullptr && mask[0] != 0)
    CopyBounded(mask_, mask, kUnits);
  else
    NarrowNameOf(maskW_, mask_, kUnits);
  first_ = true;
}

bool FindFile::FindNext(FindData& fd) {
  for (;;) {
    fd.error = false;
    if (mask_[0] == 0 && maskW_[0] == 0) return false;
    char16_t wide[kUnits];
    WideNameOf(mask_, maskW_, wide, kUnits);
    os::SearchEntry e;
    if (first_) {
      first_ = false;
      handle_ = os::SearchFirst(wide, e);
      if (handle_ == os::kNoSearch) {
        u32 err = os::LastError();
        // Not found and no more files are normal ends of a search; only other errors set fd.error.
        fd.error = err != os::kErrorFileNotFound && err != os::kErrorPathNotFound &&
                   err != os::kErrorNoMoreFiles;
        return false;
      }
    } else {
      // After a failed first search, later calls return false and do not set fd.error.
      if (handle_ == os::kNoSearch) return false;
      if (!os::SearchNext(handle_, e)) {
        fd.error = os::LastError() != os::kErrorNoMoreFiles;
        return false;
      }
    }
    Fill(wide, e, fd);
    // "." and ".." entries send the loop on to the next match.
    if (!IsDotEntry(fd.name)) return true;
  }
}

bool FindSingle(const char* name, const char16_t* nameW, FindData& fd) {
  fd.error = false;
  // A name with wildcards is refused: this lookup is meant to answer for exactly one name.
  if (HasWildcards(name, nameW)) return false;
  char16_t wide[kUnits];
  WideNameOf(name, nameW, wide, kUnits);
  if (wide[0] == 0) return false;
  os::SearchEntry e;
  os::SearchHandle h = os::SearchFirst(wide, e);
  if (h == os::kNoSearch) {
    u32 err = os::LastError();
    fd.error = err != os::kErrorFileNotFound && err != os::kErrorPathNotFound &&
               err != os::kErrorNoMoreFiles;
    return false;
  }
  // Only the first match is used, so the search handle is closed straight away.
  os::SearchClose(h);
  Fill(wide, e, fd);
  return true;
}
