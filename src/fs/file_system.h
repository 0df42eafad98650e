// Name-based file-system operations that need no open file: existence and attributes,
// delete, making folders, folder times. Every name comes in both forms; the UTF-16 one is
// used when it is not empty, else the 8-bit one. Nothing here reports: results only.
#pragma once
#include "base/types.h"
#include "fs/archive_time.h"

constexpr u32 kNoAttributes = 0xFFFFFFFFu;  // GetAttributes of a name that does not exist
constexpr u32 kAttrReadOnly = 0x01, kAttrHidden = 0x02, kAttrSystem = 0x04, kAttrFolder = 0x10,
              kAttrArchive = 0x20;

bool FileExists(const char* name, const char16_t* nameW);
u32 GetAttributes(const char* name, const char16_t* nameW);
bool SetAttributes(const char* name, const char16_t* nameW, u32 attributes);
// Before a file is replaced or deleted, so that read-only ones can be.
void ClearAttributes(const char* name, const char16_t* nameW);
bool DeleteByName(const char* name, const char16_t* nameW);
// The attribute bits this system keeps (Windows all; POSIX read-only and folder).
u32 KeptAttributes();

inline bool IsFolderAttr(u32 attributes) {
  return attributes != kNoAttributes && (attributes & kAttrFolder) != 0;
}
// Links are not followed specially: the test always answers no.
inline bool IsLinkAttr(u32) { return false; }

enum MakeFolderResult { kFolderMade = 0, kFolderFailed = 1, kFolderBadPath = 2 };
// kFolderBadPath when both names are empty or a parent folder is missing; kFolderFailed
// for any other failure, an existing folder included.
MakeFolderResult MakeFolder(const char* name, const char16_t* nameW, bool setAttributes,
                            u32 attributes);
// Makes every folder of the path, ending at each backslash, and the whole path unless
// skipLast or it ends in a separator. False when any MakeFolder was not done (also for
// folders that existed); callers use it to make sure a path exists.
bool CreateAllFolders(const char* name, const char16_t* nameW, bool skipLast);
// Sets the times that are given and set; a read-only folder stays read-only.
void SetFolderTimes(const char* name, const char16_t* nameW, const ArchiveTime* modified,
                    const ArchiveTime* created, const ArchiveTime* accessed);

// Renames; never replaces an existing target.
bool MoveByName(const char16_t* from, const char16_t* to);

// major * 256 + minor of an NT system, 0501h elsewhere; never 0, so the wide functions are
// always the ones used.
int SystemVersion();
