/*
 * Name-based file-system operations as thin wrappers over the platform layer, plus a little logic.
 * MakeFolder sorts failures by the system's last error. CreateAllFolders walks the path one
 * character at a time, in either character form, making each prefix that ends before a backslash.
 * SetFolderTimes converts the given times and lifts a read-only attribute while setting them.
 */
#include "fs/file_system.h"

#include "fs/char_step.h"
#include "fs/path_name.h"
#include "platform/fsops.h"
#include "platform/os.h"

namespace {

constexpr size_t kPathUnits = 1024;

bool Has(const char* s) { return s != nullptr && s[0] != 0; }
bool Has(const char16_t* s) { return s != nullptr && s[0] != 0; }

// On success MakeOne sets the new folder's attributes to 0.
MakeFolderResult MakeOne(const char* name) { return MakeFolder(name, nullptr, true, 0); }
MakeFolderResult MakeOne(const char16_t* nameW) { return MakeFolder(nullptr, nameW, true, 0); }

template <class C>
bool MakeEach(const C* path, bool skipLast) {
  bool ok = true;
  C prefix[kPathUnits];
  const C* p = path;
  // The scan stops at 1024 units, so each prefix and its terminator fit in the buffer.
  while (*p && size_t(p - path) < kPathUnits) {
    if (*p == '\\') {
      size_t n = size_t(p - path);
      for (size_t i = 0; i < n; i++) prefix[i] = path[i];
      prefix[n] = 0;
      if (MakeOne(prefix) != kFolderMade) ok = false;
    }
    // Step moves over a double-byte pair as one character, so a trail byte is never taken for a
    // backslash.
    p = Step(p);
  }
  const C* last = LastChar(path);
  // A path ending in a separator has already been made in full by the loop.
  if (!skipLast && !IsSeparator(char16_t(*last)) && MakeOne(path) != kFolderMade)
    ok = false;
  return ok;
}

}  // namespace

bool FileExists(const char* name, const char16_t* nameW) {
  if (!Has(name) && !Has(nameW)) return false;
  return os::GetAttributes(name, nameW) != os::kNoAttributes;
}

u32 GetAttributes(const char* name, const char16_t* nameW) {
  return os::GetAttributes(name, nameW);
}

bool SetAttributes(const char* name, const char16_t* nameW, u32 attributes) {
  return os::SetAttributes(name, nameW, attributes);
}

void ClearAttributes(const char* name, const char16_t* nameW) { SetAttributes(name, nameW, 0); }

bool DeleteByName(const char* name, const char16_t* nameW) { return os::DeleteByName(name, nameW); }

u32 KeptAttributes() { return os::KeptAttributes(); }

MakeFolderResult MakeFolder(const char* name, const char16_t* nameW, bool setAttributes,
                            u32 attributes) {
  if (!Has(name) && !Has(nameW)) return kFolderBadPath;
  if (os::MakeDirectory(name, nameW)) {
    if (setAttributes) SetAttributes(name, nameW, attributes);
    return kFolderMade;
  }
  u32 e = os::LastError();
  // Missing-path errors mean a parent folder is absent; any other error, an existing folder
  // included, is kFolderFailed.
  return e == os::kErrorFileNotFound || e == os::kErrorPathNotFound ? kFolderBadPath
                                                                     : kFolderFailed;
}

bool CreateAllFolders(const char* name, const char16_t* nameW, bool skipLast) {
  if (Has(nameW)) return MakeEach(nameW, skipLast);
  if (Has(name)) return MakeEach(name, skipLast);
  return false;
}

void SetFolderTimes(const char* name, const char16_t* nameW, const ArchiveTime* modified,
                    const ArchiveTime* created, const ArchiveTime* accessed) {
  u64 raw[3];
  const u64* use[3] = {};
  const ArchiveTime* given[3] = {created, accessed, modified};
  for (int i = 0; i < 3; i++) {
    if (given[i] == nullptr || !given[i]->isSet()) continue;
    raw[i] = TimeToFileTime(*given[i]);
    if (raw[i] != 0) use[i] = &raw[i];
  }
  if (!use[0] && !use[1] && !use[2]) return;
  u32 old = GetAttributes(name, nameW);
  // kNoAttributes has every bit set, so it is excluded before the read-only bit is tested.
  bool cleared = old != kNoAttributes && (old & kAttrReadOnly) != 0;
  if (cleared) SetAttributes(name, nameW, 0);
  char16_t wide[kPathUnits];
  // The platform call takes only UTF-16, so the wide form is built from whichever name is present.
  WideNameOf(name, nameW, wide, kPathUnits);
  os::SetFolderTimes(wide, use[0], use[1], use[2]);
  // The original attributes, read-only included, are put back once the times are set.
  if (cleared) SetAttributes(name, nameW, old);
}

bool MoveByName(const char16_t* from, const char16_t* to) { return os::MovePath(from, to); }

int SystemVersion() { return os::SystemVersion(); }
