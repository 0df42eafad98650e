// Encoder for the compact Unicode form of file names: the inverse of NameDecoder. Given the
// narrow name that is stored in front of it and the wide name, it finds the shortest
// encoding for a chosen high byte by dynamic programming over output positions.
#pragma once
#include <string_view>
#include <vector>

#include "base/types.h"

// Returns the encoded bytes (the high byte first). The wide name must have at most 1023
// units and no zero unit; the narrow name no zero byte.
std::vector<u8> EncodeCompactName(std::string_view narrow, std::u16string_view wide);
