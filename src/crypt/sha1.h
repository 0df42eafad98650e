// SHA-1 as the key derivation uses it: the digest comes out as five 32-bit words, and every
// operation takes `handsOff`. With `handsOff` clear the compression runs its message schedule
// inside the caller's 64-byte block and leaves W[64..79] there; archives of older versions
// were keyed with that behaviour, so it is kept exactly. Not a general-purpose hash API.
#pragma once
#include <cstddef>

#include "base/types.h"

// A plain value: copying it byte for byte forks the running hash.
struct Sha1Context {
  u32 state[5];
  u32 bitCountLow;
  u32 bitCountHigh;
  u8 buffer[64];
};

constexpr size_t kSha1BlockSize = 64;

void Sha1Init(Sha1Context& context);

// Feeds `length` bytes. With `handsOff` clear, whole 64-byte blocks of `data` that are
// compressed straight from the caller's memory are overwritten with their last 16 schedule
// words (little-endian); with `handsOff` set `data` is only read.
void Sha1Update(Sha1Context& context, u8* data, size_t length, bool handsOff);

// Pads, writes H0..H4 to `digest`, then zeroes the whole context.
void Sha1Final(Sha1Context& context, u32 digest[5], bool handsOff);

// One compression of `block` into `state`. With `handsOff` clear `block` afterwards holds the
// schedule words W[64..79], word k at bytes 4k..4k+3, least significant byte first.
void Sha1Transform(u32 state[5], u8 block[64], bool handsOff);

// The digest words as the standard 20 bytes (each word most significant byte first).
void Sha1DigestBytes(const u32 digest[5], u8 out[20]);
