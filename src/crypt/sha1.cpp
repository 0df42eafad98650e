// SHA-1 (FIPS 180) with the handsOff schedule rule. The schedule runs in a local 16-word
// ring; with handsOff clear the ring's final contents (W[64..79]) are stored back into the
// caller's block, which is exactly what writing each schedule word into the block in place
// would leave there, since rounds 64..79 rewrite all 16 slots.
#include "crypt/sha1.h"

#include <cstring>

#include "base/byte_order.h"

namespace {

inline u32 Rotl(u32 x, int n) { return (x << n) | (x >> (32 - n)); }

inline u32 LoadBe32(const u8* p) {
  return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]);
}

}  // namespace

void Sha1Init(Sha1Context& context) {
  context.state[0] = 0x67452301u;
  context.state[1] = 0xEFCDAB89u;
  context.state[2] = 0x98BADCFEu;
  context.state[3] = 0x10325476u;
  context.state[4] = 0xC3D2E1F0u;
  context.bitCountLow = 0;
  context.bitCountHigh = 0;
}

// Round macros over the rotating variables v..z; Wi is slot i of the ring.
#define TOVU_SHA1_W0(i) (w[i] = LoadBe32(block + 4 * (i)))
#define TOVU_SHA1_W(i)                                                                    \
  (w[(i) & 15] = Rotl(w[((i) + 13) & 15] ^ w[((i) + 8) & 15] ^ w[((i) + 2) & 15] ^     \
                          w[(i) & 15],                                                    \
                      1))
#define TOVU_SHA1_R0(a, b, c, d, e, i)                                                    \
  e += ((b & (c ^ d)) ^ d) + TOVU_SHA1_W0(i) + 0x5A827999u + Rotl(a, 5);                 \
  b = Rotl(b, 30);
#define TOVU_SHA1_R1(a, b, c, d, e, i)                                                    \
  e += ((b & (c ^ d)) ^ d) + TOVU_SHA1_W(i) + 0x5A827999u + Rotl(a, 5);                  \
  b = Rotl(b, 30);
#define TOVU_SHA1_R2(a, b, c, d, e, i)                                                    \
  e += (b ^ c ^ d) + TOVU_SHA1_W(i) + 0x6ED9EBA1u + Rotl(a, 5);                          \
  b = Rotl(b, 30);
#define TOVU_SHA1_R3(a, b, c, d, e, i)                                                    \
  e += (((b | c) & d) | (b & c)) + TOVU_SHA1_W(i) + 0x8F1BBCDCu + Rotl(a, 5);            \
  b = Rotl(b, 30);
#define TOVU_SHA1_R4(a, b, c, d, e, i)                                                    \
  e += (b ^ c ^ d) + TOVU_SHA1_W(i) + 0xCA62C1D6u + Rotl(a, 5);                          \
  b = Rotl(b, 30);
#define TOVU_SHA1_FIVE(R, i)    \
  R(a, b, c, d, e, (i));        \
  R(e, a, b, c, d, (i) + 1);    \
  R(d, e, a, b, c, (i) + 2);    \
  R(c, d, e, a, b, (i) + 3);    \
  R(b, c, d, e, a, (i) + 4);

void Sha1Transform(u32 state[5], u8 block[64], bool handsOff) {
  u32 w[16];
  u32 a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  TOVU_SHA1_FIVE(TOVU_SHA1_R0, 0)
  TOVU_SHA1_FIVE(TOVU_SHA1_R0, 5)
  TOVU_SHA1_FIVE(TOVU_SHA1_R0, 10)
  TOVU_SHA1_R0(a, b, c, d, e, 15)
  TOVU_SHA1_R1(e, a, b, c, d, 16)
  TOVU_SHA1_R1(d, e, a, b, c, 17)
  TOVU_SHA1_R1(c, d, e, a, b, 18)
  TOVU_SHA1_R1(b, c, d, e, a, 19)
  TOVU_SHA1_FIVE(TOVU_SHA1_R2, 20)
  TOVU_SHA1_FIVE(TOVU_SHA1_R2, 25)
  TOVU_SHA1_FIVE(TOVU_SHA1_R2, 30)
  TOVU_SHA1_FIVE(TOVU_SHA1_R2, 35)
  TOVU_SHA1_FIVE(TOVU_SHA1_R3, 40)
  TOVU_SHA1_FIVE(TOVU_SHA1_R3, 45)
  TOVU_SHA1_FIVE(TOVU_SHA1_R3, 50)
  TOVU_SHA1_FIVE(TOVU_SHA1_R3, 55)
  TOVU_SHA1_FIVE(TOVU_SHA1_R4, 60)
  TOVU_SHA1_FIVE(TOVU_SHA1_R4, 65)
  TOVU_SHA1_FIVE(TOVU_SHA1_R4, 70)
  TOVU_SHA1_FIVE(TOVU_SHA1_R4, 75)
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  if (!handsOff) {
    for (int k = 0; k < 16; k++) StoreLe32(block + 4 * k, w[k]);
  }
}

#undef TOVU_SHA1_W0
#undef TOVU_SHA1_W
#undef TOVU_SHA1_R0
#undef TOVU_SHA1_R1
#undef TOVU_SHA1_R2
#undef TOVU_SHA1_R3
#undef TOVU_SHA1_R4
#undef TOVU_SHA1_FIVE

void Sha1Update(Sha1Context& context, u8* data, size_t length, bool handsOff) {
  size_t j = (context.bitCountLow >> 3) & 63;
  // The 64-bit bit count, kept as two halves.
  u64 bits = (u64(context.bitCountHigh) << 32) | context.bitCountLow;
  bits += u64(length) << 3;
  context.bitCountLow = u32(bits);
  context.bitCountHigh = u32(bits >> 32);

  size_t i = 0;
  if (j + length >= 64) {
    i = 64 - j;
    std::memcpy(context.buffer + j, data, i);
    Sha1Transform(context.state, context.buffer, handsOff);
    // Whole blocks straight from the caller's memory: this is where handsOff shows.
    for (; i + 63 < length; i += 64) Sha1Transform(context.state, data + i, handsOff);
    j = 0;
  }
  if (length > i) std::memcpy(context.buffer + j, data + i, length - i);
}

void Sha1Final(Sha1Context& context, u32 digest[5], bool handsOff) {
  u8 count[8];
  for (int k = 0; k < 4; k++) {
    count[k] = u8(context.bitCountHigh >> (24 - 8 * k));
    count[4 + k] = u8(context.bitCountLow >> (24 - 8 * k));
  }
  // 80h and the zeros in one update: it is shorter than 128 - j bytes, so it never takes the
  // direct path and behaves exactly like the same bytes fed one at a time.
  u8 pad[64] = {0x80};
  size_t j = (context.bitCountLow >> 3) & 63;
  size_t padLength = j < 56 ? 56 - j : 120 - j;
  Sha1Update(context, pad, padLength, handsOff);
  Sha1Update(context, count, 8, handsOff);
  for (int k = 0; k < 5; k++) digest[k] = context.state[k];
  std::memset(&context, 0, sizeof context);
}

void Sha1DigestBytes(const u32 digest[5], u8 out[20]) {
  for (int k = 0; k < 5; k++)
    for (int b = 0; b < 4; b++) out[4 * k + b] = u8(digest[k] >> (24 - 8 * b));
}
