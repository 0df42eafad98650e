// DecodeTable: a canonical Huffman code (codes in order of length, then of symbol value)
// built from 4-bit code lengths, decoded with a direct lookup for short codes and a scan of
// LimitCodes for the rest. Fixed size, so building one allocates nothing.
#pragma once
#include "base/types.h"
#include "unpack/bit_reader.h"

struct DecodeTable {
  static constexpr u32 kMaxSymbols = 299;  // MainTable, the largest alphabet
  static constexpr u32 kMaxQuickBits = 10;

  u32 SymbolCount;
  // LimitCodes[L]: first 16-bit left-aligned code value that is not a code of length <= L.
  // Not clamped, so an over-subscribed set may have values above FFFFh.
  u32 LimitCodes[16];
  u32 FirstPositions[16];  // symbols with codes shorter than L
  u32 QuickBits;           // 10 for MainTable, 7 otherwise; 0 in a zeroed table
  u8 QuickLengths[1u << kMaxQuickBits];
  u32 QuickSymbols[1u << kMaxQuickBits];
  u32 SortedSymbols[kMaxSymbols];
};

void BuildDecodeTable(DecodeTable& table, const u8* lengths, u32 count);

// The length and symbol for a 16-bit peek. Only 15 bits take part; a pattern past the last
// assigned code takes 15 bits. The result is always below SymbolCount, or 0.
inline u32 DecodeSymbolBits(const DecodeTable& table, u32 peek, u32& length) {
  u32 b = peek & 0xFFFE;
  if (b < table.LimitCodes[table.QuickBits]) {
    u32 q = b >> (16 - table.QuickBits);
    length = table.QuickLengths[q];
    return table.QuickSymbols[q];
  }
  u32 l = table.QuickBits + 1;
  while (l < 15 && b >= table.LimitCodes[l]) l++;
  length = l;
  u32 pos = table.FirstPositions[l] + ((b - table.LimitCodes[l - 1]) >> (16 - l));
  if (pos >= table.SymbolCount) pos = 0;
  return table.SortedSymbols[pos];
}

// The same with the table's QuickBits known in advance (10 for MainTable, 7 for the others).
// A zeroed table (QuickBits 0, all limits 0) decodes alike either way: no pattern is below
// LimitCodes[QuickBits], and the scan ends at length 15.
template <u32 kQuickBits>
inline u32 DecodeSymbolFixed(const DecodeTable& table, u32 peek, u32& length) {
  u32 b = peek & 0xFFFE;
  if (b < table.LimitCodes[kQuickBits]) {
    u32 q = b >> (16 - kQuickBits);
    length = table.QuickLengths[q];
    return table.QuickSymbols[q];
  }
  u32 l = kQuickBits + 1;
  while (l < 15 && b >= table.LimitCodes[l]) l++;
  length = l;
  u32 pos = table.FirstPositions[l] + ((b - table.LimitCodes[l - 1]) >> (16 - l));
  if (pos >= table.SymbolCount) pos = 0;
  return table.SortedSymbols[pos];
}

inline u32 DecodeSymbol(BitReader& reader, const DecodeTable& table) {
  u32 length;
  u32 s = DecodeSymbolBits(table, reader.Peek16(), length);
  reader.Skip(length);
  return s;
}
