// The constants of the method-29 LZ stream as the encoder sees them: alphabets, the length
// and distance slot tables, and the slot lookups that turn a length or distance into a
// symbol plus extra bits. The decoder keeps its own copy of the tables; tests check both.
#pragma once
#include "base/types.h"

namespace lz {

constexpr u32 kWindowSize = 0x400000;
constexpr u32 kWindowMask = kWindowSize - 1;
// A distance of exactly the window size is legal in the stream; we stop one short so that
// every candidate position has its own slot in the cyclic match-finder arrays.
constexpr u32 kMaxDistance = kWindowSize - 1;

// Alphabet sizes of the four coding tables and of the code-length code.
constexpr int kMainSymbols = 299;
constexpr int kDistanceSymbols = 60;
constexpr int kLowDistanceSymbols = 17;
constexpr int kRepeatLengthSymbols = 28;
constexpr int kTableSetSize = kMainSymbols + kDistanceSymbols + kLowDistanceSymbols +
                              kRepeatLengthSymbols;  // 404
constexpr int kLengthCodeSymbols = 20;
constexpr int kMaxCodeLength = 15;

// Main-table symbols.
constexpr u32 kSymBlockEnd = 256;
constexpr u32 kSymFilter = 257;
constexpr u32 kSymLastMatch = 258;
constexpr u32 kSymRepeat0 = 259;       // 259-262: repeat distance 0..3
constexpr u32 kSymShortMatch0 = 263;   // 263-270: length-2 match, distance 1..256
constexpr u32 kSymLongMatch0 = 271;    // 271-298: length slot 0..27
constexpr u32 kSymLowDistanceRepeat = 16;  // in the low-distance table

// Match lengths. A repeat-distance match codes length - 2 in a length slot (2..257); a long
// match codes length - 3 - bonus (the bonus is 1 from distance 2000h, 2 from 40000h).
constexpr u32 kMinMatch = 2;
constexpr u32 kMaxMatch = 257;
constexpr u32 kMaxLengthCode = 255;
constexpr u32 kShortMaxDistance = 256;

inline u32 LengthBonus(u32 distance) {
  return (distance >= 0x2000 ? 1u : 0u) + (distance >= 0x40000 ? 1u : 0u);
}

struct Slot {
  u8 slot;
  u8 extraBits;
  u32 base;
};

// Tables derived once per process (LengthBase/LengthExtraBits, DistanceBase/DistanceExtraBits,
// ShortDistanceBase/ShortDistanceExtraBits).
struct FormatTables {
  u32 lengthBase[28];
  u8 lengthExtraBits[28];
  u32 distanceBase[60];
  u8 distanceExtraBits[60];
  u32 shortBase[8];
  u8 shortExtraBits[8];
  u8 lengthSlotOf[256];  // length code 0..255 -> slot
  u8 shortSlotOf[256];   // distance - 1 (0..255) -> slot
};
const FormatTables& Tables();

inline u32 LengthSlot(u32 lengthCode) { return Tables().lengthSlotOf[lengthCode]; }

// Distance slot of distance d (1..400000h), coded as d - 1 against DistanceBase.
inline u32 DistanceSlot(u32 distance) {
  u32 c = distance - 1;
  if (c < 4) return c;
  if (c < 0x20000) {
    u32 m = 31 - u32(__builtin_clz(c));
    return 2 * m + ((c >> (m - 1)) & 1);
  }
  if (c < 0x100000) return 34 + ((c - 0x20000) >> 16);
  return 48 + ((c - 0x100000) >> 18);
}

}  // namespace lz
