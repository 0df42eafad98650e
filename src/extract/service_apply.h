// Service blocks that follow an entry and apply to it: its security descriptor ("ACL") and
// its alternate data streams ("STM").
#pragma once
#include "archive/archive.h"

void applyServiceBlock(Archive& archive, ExtractOptions& options, const char* destName,
                       const char16_t* destNameW);
