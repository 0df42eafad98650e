// Building a DecodeTable from code lengths. Any length set is accepted: incomplete and
// over-subscribed sets produce tables whose lookups stay inside the arrays.
#include "unpack/decode_table.h"

// Lengths are taken modulo 16, and length 0 means the symbol has no code. Symbols with too many or
// too few codes still give a table whose lookups stay in range.
void BuildDecodeTable(DecodeTable& table, const u8* lengths, u32 count) {
  if (count > DecodeTable::kMaxSymbols) count = DecodeTable::kMaxSymbols;
  table.SymbolCount = count;

  u32 lengthCount[16] = {};
  for (u32 s = 0; s < count; s++) lengthCount[lengths[s] & 15]++;
  lengthCount[0] = 0;

  for (u32 s = 0; s < count; s++) table.SortedSymbols[s] = 0;

  table.LimitCodes[0] = 0;
  table.FirstPositions[0] = 0;
  u32 upper = 0;
  // upper counts the codes of length l or less, scaled to l bits. For lengths {1,2,2}: at l=1,
  // upper is 1 and LimitCodes[1] is 8000h; at l=2, upper is 2+2=4 and LimitCodes[2] is
  // 4<<14=10000h.
  for (u32 l = 1; l < 16; l++) {
    upper += lengthCount[l];
    table.LimitCodes[l] = upper << (16 - l);
    table.FirstPositions[l] = table.FirstPositions[l - 1] + lengthCount[l - 1];
    upper *= 2;
  }

  u32 cursor[16];
  for (u32 l = 0; l < 16; l++) cursor[l] = table.FirstPositions[l];
  for (u32 s = 0; s < count; s++) {
    u32 l = lengths[s] & 15;
    if (l != 0) table.SortedSymbols[cursor[l]++] = s;
  }

  // Only a 299-symbol alphabet gets the 10-bit quick lookup.
  table.QuickBits = count == 299 ? 10 : 7;
  u32 l = 1;
  u32 quickSize = 1u << table.QuickBits;
  for (u32 q = 0; q < quickSize; q++) {
    u32 b = q << (16 - table.QuickBits);
    while (l < 16 && b >= table.LimitCodes[l]) l++;
    table.QuickLengths[q] = u8(l);
    u32 symbol = 0;
    if (l < 16) {
      u32 pos = table.FirstPositions[l] + ((b - table.LimitCodes[l - 1]) >> (16 - l));
      // pos can pass count when the set has too many codes; such entries keep symbol 0.
      if (pos < count) symbol = table.SortedSymbols[pos];
    }
    table.QuickSymbols[q] = symbol;
  }
}
