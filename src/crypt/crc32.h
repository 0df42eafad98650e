// CRC-32 (reflected polynomial EDB88320h). The update neither presets nor inverts: callers
// start from FFFFFFFFh and complement the final value.
#pragma once
#include "base/types.h"

constexpr u32 kCrc32Start = 0xFFFFFFFFu;

// Builds the tables; Crc32Update also does this on first use. Refilling gives the same values.
void InitCrc32Table();
u32 Crc32Update(u32 crc, const void* data, size_t size);
// The 256-entry table of the per-byte step, for code that needs it directly.
const u32* Crc32Table();
