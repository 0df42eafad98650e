// Name-based file-system services: attributes, delete, make folder, move, folder times and
// directory search. Names as in file.h; failures leave their code in LastError (os.h).
#pragma once
#include <cstdint>
#include <string>

#include "base/types.h"

namespace os {

constexpr u32 kNoAttributes = 0xFFFFFFFFu;
constexpr u32 kAttrReadOnly = 0x01, kAttrHidden = 0x02, kAttrSystem = 0x04,
              kAttrFolder = 0x10, kAttrArchive = 0x20;

// kNoAttributes when the name does not exist.
u32 GetAttributes(const char* name, const char16_t* nameW);
bool SetAttributes(const char* name, const char16_t* nameW, u32 attributes);
// The attribute bits the system keeps (POSIX: read-only and folder only).
u32 KeptAttributes();

bool DeleteByName(const char* name, const char16_t* nameW);
bool MakeDirectory(const char* name, const char16_t* nameW);
bool MovePath(const char16_t* from, const char16_t* to);

// Opens a folder by name and sets its UTC times; a null pointer leaves that time unchanged.
bool SetFolderTimes(const char16_t* nameW, const u64* created, const u64* accessed,
                    const u64* modified);

// One entry of a directory search.
struct SearchEntry {
  std::u16string name;       // the entry's own name, no folder
  std::u16string shortName;  // the 8.3 alternate name; empty where the system has none
  u64 size = 0;
  u32 attributes = 0;
  u64 created = 0, accessed = 0, modified = 0;  // UTC file times
};

using SearchHandle = std::intptr_t;
constexpr SearchHandle kNoSearch = -1;

// Searches the folder of `mask` for names matching its last part ('*' and '?', without
// regard to case; "*.*" matches every name). kNoSearch with LastError 2 (nothing matches),
// 3 (no such folder) or another code.
SearchHandle SearchFirst(const char16_t* maskW, SearchEntry& entry);
// False at the end with LastError 18 (no more files), or on another failure.
bool SearchNext(SearchHandle h, SearchEntry& entry);
void SearchClose(SearchHandle h);

// Whether entries can have 8.3 alternate names (Windows) or never do (POSIX).
bool HasShortNames();

// Windows version as major * 256 + minor on NT systems, 0501h elsewhere.
int SystemVersion();

}  // namespace os
