// Small files read whole: the stub and the installer script.
#pragma once
#include <string>
#include <vector>

#include "base/types.h"

// False with the reason when the file cannot be read or is larger than `limit` bytes.
[[nodiscard]] bool ReadWholeFile(const std::string& path, u64 limit, std::vector<u8>& out,
                                 std::string& error);
