// Entry names for people: UTF-8 from the wide name, or from the OEM narrow name, with control
// characters shown as '?' so that a hostile name cannot drive the terminal.
#pragma once
#include <string>

#include "archive/block_format.h"

std::string DisplayName(const FileHeader& header);
