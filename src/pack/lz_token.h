// Token: one step of a parse, a literal or a match. The coding of a match (symbol 258,
// repeat distance, short or long) is not stored: it follows from LzCoderState when the block
// is written. Filter records are a token kind of their own so that the filter encoder can
// place them in the stream at the right spot.
#pragma once
#include "base/types.h"

struct Token {
  enum Kind : u8 { kLiteral, kMatch, kFilterRecord };
  u8 kind;
  u8 literal;
  u16 length;    // match length 2..257
  u32 distance;  // match distance; for kFilterRecord the index of its record
  static Token Literal(u8 b) { return {kLiteral, b, 0, 0}; }
  static Token Match(u32 len, u32 dist) { return {kMatch, 0, u16(len), dist}; }
};
static_assert(sizeof(Token) == 8);
