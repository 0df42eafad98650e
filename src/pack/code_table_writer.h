// The header of an LZ block: two flag bits (LZ block; lengths are deltas against the previous
// table set or absolute), the 20 code-length code lengths with their zero-run escape, and the
// 404 code lengths of the four tables in run codes 16-19 and delta codes 0-15.
#pragma once
#include "base/types.h"
#include "pack/bit_writer.h"
#include "pack/lz_format.h"

// Bits of the header for `lengths` after a table set `previous`, estimated with a quick
// greedy run coding. Used to weigh a block split; the written header is never larger.
u32 EstimateTableBits(const u8* lengths, const u8* previous);

// Writes the header, byte-aligned first as the decoder expects. Picks delta or absolute coding
// and the run coding with the fewest bits. Returns the bits written after the alignment.
u32 WriteCodeTables(BitWriter& out, const u8* lengths, const u8* previous, bool* usedDelta);
