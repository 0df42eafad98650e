// AES-128-CBC decryption. Tables are derived at run time: logarithms to generator 3 in
// GF(2^8) mod 11Bh give the inverses, the affine map with 63h gives the S-box.
// Table orientation: state columns are little-endian words (row 0 in the low byte), so
// gInvRound[0][x] holds InvMixColumns of (InvSbox[x], 0, 0, 0) = (0E, 09, 0D, 0B) * s and
// gInvRound[k] is gInvRound[0] rotated left by 8k bits (the same byte entering at row k).
#include "crypt/aes.h"

#include <cstring>

#include "base/byte_order.h"
#include "crypt/wipe.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TOVU_AES_X86 1
#endif

namespace {

u8 gSbox[256];
u8 gInvSbox[256];
u32 gInvRound[4][256];  // the combined InvSubBytes + InvMixColumns tables
u32 gKeyConvert[4][256];  // gInvRound[k][Sbox[x]]: InvMixColumns of a round-key byte
u8 gRcon[30];
bool gHardware = false;
bool gHardwareAvailable = false;

inline u32 Rotl(u32 x, int n) { return (x << n) | (x >> (32 - n)); }
inline u8 Rotl8(u8 x, int n) { return u8((x << n) | (x >> (8 - n))); }
inline u8 XTime(u8 x) { return u8((x << 1) ^ ((x & 0x80) ? 0x1B : 0)); }

void BuildTables() {
  u8 exp[256], log[256] = {};
  u8 x = 1;
  for (int i = 0; i < 255; i++) {
    exp[i] = x;
    log[x] = u8(i);
    x = u8(x ^ XTime(x));  // times the generator 3
  }
  exp[255] = exp[0];
  auto mul = [&](u8 a, u8 b) -> u8 { return (a && b) ? exp[(log[a] + log[b]) % 255] : 0; };

  for (int i = 0; i < 256; i++) {
    u8 inv = i ? exp[255 - log[i]] : 0;
    u8 s = u8(inv ^ Rotl8(inv, 1) ^ Rotl8(inv, 2) ^ Rotl8(inv, 3) ^ Rotl8(inv, 4) ^ 0x63);
    gSbox[i] = s;
    gInvSbox[s] = u8(i);
  }
  for (int i = 0; i < 256; i++) {
    u8 s = gInvSbox[i];
    u32 t = u32(mul(0x0E, s)) | (u32(mul(0x09, s)) << 8) | (u32(mul(0x0D, s)) << 16) |
            (u32(mul(0x0B, s)) << 24);
    for (int k = 0; k < 4; k++) gInvRound[k][i] = k ? Rotl(t, 8 * k) : t;
  }
  for (int k = 0; k < 4; k++)
    for (int i = 0; i < 256; i++) gKeyConvert[k][i] = gInvRound[k][gSbox[i]];
  u8 r = 1;
  for (int i = 0; i < 30; i++) {
    gRcon[i] = r;
    r = XTime(r);
  }
#ifdef TOVU_AES_X86
  __builtin_cpu_init();
  gHardwareAvailable = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse2");
#endif
  gHardware = gHardwareAvailable;
}

inline u32 SubWord(u32 w) {
  return u32(gSbox[w & 0xFF]) | (u32(gSbox[(w >> 8) & 0xFF]) << 8) |
         (u32(gSbox[(w >> 16) & 0xFF]) << 16) | (u32(gSbox[w >> 24]) << 24);
}

inline u32 InvMixColumnsOfKey(u32 w) {
  return gKeyConvert[0][w & 0xFF] ^ gKeyConvert[1][(w >> 8) & 0xFF] ^
         gKeyConvert[2][(w >> 16) & 0xFF] ^ gKeyConvert[3][w >> 24];
}

// The table path: four lookups per column and round, no data-dependent branches.
void DecryptBlocksTable(AesDecryptor& d, u8* p, size_t blocks) {
  const u32* t0 = gInvRound[0];
  const u32* t1 = gInvRound[1];
  const u32* t2 = gInvRound[2];
  const u32* t3 = gInvRound[3];
  const u8* is = gInvSbox;
  u32 c0 = LoadLe32(d.chain), c1 = LoadLe32(d.chain + 4), c2 = LoadLe32(d.chain + 8),
      c3 = LoadLe32(d.chain + 12);
  for (; blocks > 0; blocks--, p += 16) {
    const u32 in0 = LoadLe32(p), in1 = LoadLe32(p + 4), in2 = LoadLe32(p + 8),
              in3 = LoadLe32(p + 12);
    const u32* rk = d.roundKeys[10];
    u32 s0 = in0 ^ rk[0], s1 = in1 ^ rk[1], s2 = in2 ^ rk[2], s3 = in3 ^ rk[3];
    for (int round = 9; round >= 1; round--) {
      rk = d.roundKeys[round];
      u32 n0 = t0[s0 & 0xFF] ^ t1[(s3 >> 8) & 0xFF] ^ t2[(s2 >> 16) & 0xFF] ^ t3[s1 >> 24] ^ rk[0];
      u32 n1 = t0[s1 & 0xFF] ^ t1[(s0 >> 8) & 0xFF] ^ t2[(s3 >> 16) & 0xFF] ^ t3[s2 >> 24] ^ rk[1];
      u32 n2 = t0[s2 & 0xFF] ^ t1[(s1 >> 8) & 0xFF] ^ t2[(s0 >> 16) & 0xFF] ^ t3[s3 >> 24] ^ rk[2];
      u32 n3 = t0[s3 & 0xFF] ^ t1[(s2 >> 8) & 0xFF] ^ t2[(s1 >> 16) & 0xFF] ^ t3[s0 >> 24] ^ rk[3];
      s0 = n0;
      s1 = n1;
      s2 = n2;
      s3 = n3;
    }
    rk = d.roundKeys[0];
    auto last = [is](u32 a, u32 b, u32 c, u32 e) {
      return u32(is[a & 0xFF]) | (u32(is[(b >> 8) & 0xFF]) << 8) |
             (u32(is[(c >> 16) & 0xFF]) << 16) | (u32(is[e >> 24]) << 24);
    };
    StoreLe32(p, last(s0, s3, s2, s1) ^ rk[0] ^ c0);
    StoreLe32(p + 4, last(s1, s0, s3, s2) ^ rk[1] ^ c1);
    StoreLe32(p + 8, last(s2, s1, s0, s3) ^ rk[2] ^ c2);
    StoreLe32(p + 12, last(s3, s2, s1, s0) ^ rk[3] ^ c3);
    c0 = in0;
    c1 = in1;
    c2 = in2;
    c3 = in3;
  }
  StoreLe32(d.chain, c0);
  StoreLe32(d.chain + 4, c1);
  StoreLe32(d.chain + 8, c2);
  StoreLe32(d.chain + 12, c3);
}

#ifdef TOVU_AES_X86
#if defined(__i386__)
// 32-bit Windows only guarantees a 4-byte aligned stack; the SSE spills need 16.
#define TOVU_AES_HW_ATTR __attribute__((target("aes,sse2"), force_align_arg_pointer))
#else
#define TOVU_AES_HW_ATTR __attribute__((target("aes,sse2")))
#endif

// AESDEC is one round of the equivalent inverse cipher, so it takes the converted schedule
// as it is. CBC decryption has no serial dependency, so several blocks are in flight at once:
// eight where there are 16 vector registers, four on 32-bit x86 with its eight.
#if defined(__x86_64__)
constexpr int kLanes = 8;
#else
constexpr int kLanes = 4;
#endif

TOVU_AES_HW_ATTR void DecryptBlocksHardware(AesDecryptor& d, u8* p, size_t blocks) {
  __m128i k[11];
  for (int i = 0; i < 11; i++) k[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d.roundKeys[i]));
  __m128i iv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d.chain));
  for (; blocks >= kLanes; blocks -= kLanes, p += 16 * kLanes) {
    __m128i c[kLanes], x[kLanes];
#pragma GCC unroll 8
    for (int j = 0; j < kLanes; j++) {
      c[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * j));
      x[j] = _mm_xor_si128(c[j], k[10]);
    }
#pragma GCC unroll 9
    for (int r = 9; r >= 1; r--)
#pragma GCC unroll 8
      for (int j = 0; j < kLanes; j++) x[j] = _mm_aesdec_si128(x[j], k[r]);
#pragma GCC unroll 8
    for (int j = 0; j < kLanes; j++) {
      x[j] = _mm_aesdeclast_si128(x[j], k[0]);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * j), _mm_xor_si128(x[j], j ? c[j - 1] : iv));
    }
    iv = c[kLanes - 1];
  }
  for (; blocks > 0; blocks--, p += 16) {
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i x = _mm_xor_si128(c, k[10]);
    for (int r = 9; r >= 1; r--) x = _mm_aesdec_si128(x, k[r]);
    x = _mm_aesdeclast_si128(x, k[0]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_xor_si128(x, iv));
    iv = c;
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d.chain), iv);
}
#endif

}  // namespace

void AesInitTables() {
  if (gSbox[0] == 0) BuildTables();
}

void AesSetKey(AesDecryptor& decryptor, const u8 key[16], const u8 vector[16]) {
  AesInitTables();
  u32 w[44];
  for (int i = 0; i < 4; i++) w[i] = LoadLe32(key + 4 * i);
  for (int i = 4; i < 44; i++) {
    u32 t = w[i - 1];
    // RotWord moves byte 1 to byte 0, which in a little-endian word is a right rotation.
    if (i % 4 == 0) t = SubWord((t >> 8) | (t << 24)) ^ gRcon[i / 4 - 1];
    w[i] = w[i - 4] ^ t;
  }
  for (int r = 0; r < 11; r++)
    for (int c = 0; c < 4; c++) {
      u32 v = w[4 * r + c];
      decryptor.roundKeys[r][c] = (r == 0 || r == 10) ? v : InvMixColumnsOfKey(v);
    }
  SecureWipe(w, sizeof w);
  std::memcpy(decryptor.chain, vector, 16);
  decryptor.direction = 1;
}

size_t AesDecryptCbc(AesDecryptor& decryptor, u8* buffer, size_t length) {
  if (buffer == nullptr || length < 16) return 0;
  AesInitTables();
  size_t blocks = length / 16;
#ifdef TOVU_AES_X86
  if (gHardware) {
    DecryptBlocksHardware(decryptor, buffer, blocks);
    return blocks * 16;
  }
#endif
  DecryptBlocksTable(decryptor, buffer, blocks);
  return blocks * 16;
}

AesDecryptor::~AesDecryptor() { AesWipe(*this); }

void AesWipe(AesDecryptor& decryptor) { SecureWipe(&decryptor, sizeof decryptor); }

bool AesHardwareAvailable() {
  AesInitTables();
  return gHardwareAvailable;
}

bool AesUseHardware(bool enable) {
  AesInitTables();
  gHardware = enable && gHardwareAvailable;
  return gHardware;
}
