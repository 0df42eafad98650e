// Entry names as file blocks carry them. A pure ASCII name is stored narrow (ASCII reads the
// same in every OEM code page); any other name is Unicode, in whichever of the two Unicode
// name fields is shorter: the OEM form with the compact encoding after it, or UTF-8.
#pragma once
#include <string>
#include <string_view>

#include "pack/block_writer.h"

// `path`: UTF-8 with '\' between components. Sets name, wideName and nameEncoding of
// `block`. False with a reason when the name cannot be stored so that the installer extracts
// it as given: invalid UTF-8, a ':' or control character, more than 1023 UTF-16 units.
[[nodiscard]] bool SetEntryName(std::string_view path, FileBlock& block, std::string& error);
