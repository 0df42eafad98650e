// Canonical Huffman codes for the encoder: optimal code lengths limited to 15 bits from
// symbol counts, and the code values that the decoder's DecodeTable assigns to those lengths
// (ordered by length, then by symbol).
#pragma once
#include "base/types.h"

// lengths[i] = 0 for symbols with count 0. A single used symbol gets length 1, so that the
// decoder, which always reads at least one bit, stays in step.
void BuildCodeLengths(const u32* counts, int symbolCount, int maxLength, u8* lengths);

// codes[i]: the code of symbol i, right-aligned, `lengths[i]` bits, sent highest bit first.
void AssignCodes(const u8* lengths, int symbolCount, u16* codes);

// Sum of counts[i] * lengths[i]; a used symbol without a code makes the cost "infinite".
u64 CodedBits(const u32* counts, const u8* lengths, int symbolCount);
constexpr u64 kInfiniteBits = u64(1) << 60;
