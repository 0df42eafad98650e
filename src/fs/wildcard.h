// Wildcard masks over 8-bit names: '*' and '?' with the dot rules of the system's own
// masks, and the path rules that decide how folder parts of mask and name are compared.
#pragma once
#include "base/types.h"

// Low 16 bits: the path rule; bit 31: compare case-sensitively.
enum MatchMode : u32 {
  kMatchNames = 0,           // folder parts ignored
  kMatchFolderPrefix = 1,    // the whole mask is a folder prefix of the name
  kMatchExact = 2,           // folder and name parts equal, no wildcards
  kMatchExactFolder = 3,     // folder parts equal, name parts by wildcard
  kMatchSubfolders = 4,      // mask folder a prefix of the name's, name parts by wildcard
  kMatchSubfoldersWild = 5,  // like 4 when the mask has a wildcard anywhere, else like 3
  kMatchCaseSensitive = 0x80000000u,
};

bool MatchWildcard(const char* mask, const char* name, bool caseSensitive);
bool MatchName(const char* mask, const char* name, u32 mode);
