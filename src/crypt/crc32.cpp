// Slicing by 8 over three interleaved lanes. Table k maps a byte to its contribution k bytes
// further along, so eight bytes fold in with eight independent lookups; three lanes keep
// three dependency chains in flight, and the lane results are joined by multiplying with
// x^(8 * lane length) modulo the polynomial (the register is linear in its start value).
// Table 0 is the classic per-byte table; everything is built at run time from the polynomial.
#include "crypt/crc32.h"

#include <cstring>

namespace {
constexpr u32 kPoly = 0xEDB88320u;
constexpr int kSlices = 8;
constexpr size_t kLane = 4096;  // bytes per lane and round; a multiple of 8
u32 g_tables[kSlices][256];
u32 g_laneShift;  // x^(8 * kLane) mod P, reflected

inline u32 ReadLe32(const u8* p) {
  u32 v;
  std::memcpy(&v, p, 4);
  if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) v = __builtin_bswap32(v);
  return v;
}

// a * b modulo P in the reflected representation (bit 31 is x^0).
u32 MulModP(u32 a, u32 b) {
  u32 product = 0;
  for (u32 m = 1u << 31; m != 0; m >>= 1) {
    if (a & m) product ^= b;
    b = (b & 1) ? (b >> 1) ^ kPoly : b >> 1;
  }
  return product;
}

inline u32 Fold8(u32 crc, const u8* p) {
  const auto& t = g_tables;
  u32 a = crc ^ ReadLe32(p), b = ReadLe32(p + 4);
  return t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^
         t[3][b & 0xFF] ^ t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
}
}  // namespace

void InitCrc32Table() {
  for (u32 i = 0; i < 256; i++) {
    u32 c = i;
    for (int k = 0; k < 8; k++) c = (c & 1) ? (c >> 1) ^ kPoly : c >> 1;
    g_tables[0][i] = c;
  }
  for (u32 i = 0; i < 256; i++)
    for (int t = 1; t < kSlices; t++)
      g_tables[t][i] = (g_tables[t - 1][i] >> 8) ^ g_tables[0][g_tables[t - 1][i] & 0xFF];
  u32 x = 1u << 31;  // x^0
  for (size_t i = 0; i < 8 * kLane; i++) x = (x & 1) ? (x >> 1) ^ kPoly : x >> 1;
  g_laneShift = x;
}

const u32* Crc32Table() {
  if (g_tables[0][1] == 0) InitCrc32Table();
  return g_tables[0];
}

u32 Crc32Update(u32 crc, const void* data, size_t size) {
  if (g_laneShift == 0) InitCrc32Table();
  const u8* p = static_cast<const u8*>(data);
  const u32* t0 = g_tables[0];
  for (; size > 0 && (reinterpret_cast<uintptr_t>(p) & 7) != 0; size--, p++)
    crc = t0[(crc ^ *p) & 0xFF] ^ (crc >> 8);
  for (; size >= 3 * kLane; size -= 3 * kLane, p += 3 * kLane) {
    u32 b = 0, c = 0;
    for (size_t i = 0; i < kLane; i += 8) {
      crc = Fold8(crc, p + i);
      b = Fold8(b, p + kLane + i);
      c = Fold8(c, p + 2 * kLane + i);
    }
    crc = MulModP(g_laneShift, MulModP(g_laneShift, crc) ^ b) ^ c;
  }
  for (; size >= 8; size -= 8, p += 8) crc = Fold8(crc, p);
  for (; size > 0; size--, p++) crc = t0[(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return crc;
}
