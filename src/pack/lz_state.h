// LzCoderState: the distance history that the decoder keeps between symbols (four recent
// distances, the last match for symbol 258). The parser and the block writer both run
// matches through it, so the kind chosen for a match is decided by one rule in one place.
#pragma once
#include "base/types.h"
#include "pack/lz_format.h"

enum class MatchKind : u8 { Literal, LastMatch, Repeat, Short, Long, Invalid };

struct MatchCode {
  MatchKind kind;
  u8 repeatIndex;  // for Repeat
};

struct LzCoderState {
  u32 recent[4] = {0, 0, 0, 0};  // RecentDistances; recent[0] is always the LastDistance
  u32 lastLength = 0;

  // The cheapest way to code a match: symbol 258 when it repeats the last match exactly,
  // then a repeat distance, then a short or long match. Invalid when no code exists
  // (length 2 far away, or a long match shorter than 3 plus its distance bonus).
  MatchCode classify(u32 length, u32 distance) const {
    if (lastLength != 0 && length == lastLength && distance == recent[0])
      return {MatchKind::LastMatch, 0};
    if (length > lz::kMaxMatch || length < lz::kMinMatch) return {MatchKind::Invalid, 0};
    for (u8 k = 0; k < 4; k++)
      if (recent[k] == distance) return {MatchKind::Repeat, k};
    if (length == 2) {
      return distance <= lz::kShortMaxDistance ? MatchCode{MatchKind::Short, 0}
                                               : MatchCode{MatchKind::Invalid, 0};
    }
    if (length < 3 + lz::LengthBonus(distance)) return {MatchKind::Invalid, 0};
    return {MatchKind::Long, 0};
  }

  void apply(MatchCode code, u32 length, u32 distance) {
    switch (code.kind) {
      case MatchKind::Repeat:
        for (u32 i = code.repeatIndex; i > 0; i--) recent[i] = recent[i - 1];
        recent[0] = distance;
        lastLength = length;
        break;
      case MatchKind::Short:
      case MatchKind::Long:
        recent[3] = recent[2];
        recent[2] = recent[1];
        recent[1] = recent[0];
        recent[0] = distance;
        lastLength = length;
        break;
      default:
        break;
    }
  }
};
