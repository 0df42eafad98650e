// Creating an output file (or clearing the way for a folder) where the target path may
// already be taken: an 8.3 short-name clash is moved aside, anything else is replaced.
#pragma once
#include "archive/extract_options.h"
#include "fs/disk_file.h"

// Both path buffers hold 1024 units and may be rewritten. Without a file object an existing
// file at the path is deleted.
bool createTarget(ExtractOptions& options, DiskFile* file, char* path, char16_t* pathW,
                  u64 size, u32 dosTime);

// Frees the short name an existing file with another long name holds; see createTarget.
bool freeShortName(char16_t* pathW);
