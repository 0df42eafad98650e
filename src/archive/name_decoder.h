// NameDecoder: the compact Unicode encoding of file names. Each output unit is taken from a
// byte of the encoding (alone, or under a shared high byte), from two bytes, or in runs
// from the narrow name at the same position, so names that are mostly narrow cost little.
#pragma once
#include "base/types.h"

class NameDecoder {
 public:
  // `narrow` is the name field as read, indexed by output position; `encoded` holds the
  // `available` bytes of the encoding that were read, out of `encodedLength` in the field.
  // Bytes outside either read as 0. Writes at most capacity - 1 units and a terminator and
  // returns the number of units before it. Each step consumes input, so the loop ends after
  // at most `encodedLength` steps.
  size_t decode(const u8* narrow, size_t narrowSize, const u8* encoded, size_t available,
                size_t encodedLength, char16_t* out, size_t capacity);

 private:
  u8 flagByte_ = 0;
  int flagBits_ = 0;
};
