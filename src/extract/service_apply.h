// Service blocks that follow an entry and apply to it: its security descriptor ("ACL") and
// its alternate data streams ("STM").
#pragma once
#include "archive/archive.h"

// Acts on the current service block for the entry just written: "ACL" (when the options
// restore security) and "STM"; other names are left alone. `destNameW` may be null.
void applyServiceBlock(Archive& archive, ExtractOptions& options, const char* destName,
                       const char16_t* destNameW);
