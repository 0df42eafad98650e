// The header of an LZ block: 20 code-length code lengths, then the 404 code lengths of the four
// coding tables, absolute or as deltas against the previous set. A set top bit starts a PPM
// block instead.
#include <cstring>

#include "unpack/unpacker.h"

namespace {
constexpr u32 kMainSymbols = 299, kDistanceSymbols = 60, kLowDistanceSymbols = 17,
              kRepeatLengthSymbols = 28, kLengthCodes = 20;
static_assert(kMainSymbols + kDistanceSymbols + kLowDistanceSymbols + kRepeatLengthSymbols ==
              Unpacker::kTableLengths);
// Margins before the two reading phases: the 20 code-length code lengths take at most 10 bytes
// (plus 2 header bits); one of the 404 lengths at most 22 bits.
constexpr i32 kHeaderMargin = 25;
constexpr i32 kLengthMargin = 5;
}  // namespace

bool Unpacker::ReadCodeTables() {
  if (Input.BytePos > InputEnd - kHeaderMargin && !RefillInput()) return false;
  Input.AlignToByte();
  u32 header = Input.Peek16();
  if (header & 0x8000) {
    // The PPM block's parameter byte is the one just tested; nothing is skipped.
    BlockMode = BlockKind::Ppm;
    return StartPpmBlock();
  }
  BlockMode = BlockKind::Lz;
  LastLowDistance = 0;
  LowDistanceRepeat = 0;
  if (!(header & 0x4000)) std::memset(PreviousLengths, 0, sizeof PreviousLengths);
  Input.Skip(2);

  u8 codeLengths[kLengthCodes];
  for (u32 i = 0; i < kLengthCodes; i++) {
    u32 n = Input.Peek16() >> 12;
    Input.Skip(4);
    if (n != 15) {
      codeLengths[i] = u8(n);
      continue;
    }
    u32 zeros = Input.Peek16() >> 12;
    Input.Skip(4);
    if (zeros == 0) {
      codeLengths[i] = 15;
      continue;
    }
    // zeros + 2 absent codes; the loop's increment moves past the last of them.
    for (u32 k = 0; k < zeros + 2 && i < kLengthCodes; k++) codeLengths[i++] = 0;
    i--;
  }
  BuildDecodeTable(LengthCodeTable, codeLengths, kLengthCodes);

  u8 lengths[kTableLengths];
  for (u32 i = 0; i < kTableLengths;) {
    if (Input.BytePos > InputEnd - kLengthMargin && !RefillInput()) return false;
    u32 s = DecodeSymbol(Input, LengthCodeTable);
    if (s < 16) {
      lengths[i] = u8((s + PreviousLengths[i]) & 15);
      i++;
      continue;
    }
    u32 n = s & 1 ? (Input.ReadBits(7) + 11) : (Input.ReadBits(3) + 3);
    if (s < 18) {
      // Repeat the previous length; a set cannot start with a repeat.
      if (i == 0) return false;
      for (; n > 0 && i < kTableLengths; n--, i++) lengths[i] = lengths[i - 1];
    } else {
      for (; n > 0 && i < kTableLengths; n--, i++) lengths[i] = 0;
    }
  }

  // The lengths ran past the valid input: keep the old tables (the flag stays set).
  TablesValid = true;
  if (Input.BytePos > InputEnd) return false;

  const u8* p = lengths;
  BuildDecodeTable(MainTable, p, kMainSymbols);
  p += kMainSymbols;
  BuildDecodeTable(DistanceTable, p, kDistanceSymbols);
  p += kDistanceSymbols;
  BuildDecodeTable(LowDistanceTable, p, kLowDistanceSymbols);
  p += kLowDistanceSymbols;
  BuildDecodeTable(RepeatLengthTable, p, kRepeatLengthSymbols);
  std::memcpy(PreviousLengths, lengths, sizeof lengths);
  return true;
}
