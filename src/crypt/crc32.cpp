// Slicing by 8: table k maps a byte to its contribution k bytes further along, so eight
// bytes fold in with eight independent lookups. Table 0 is the classic per-byte table; all
// are built at run time from the polynomial.
#include "crypt/crc32.h"

#include <cstring>

namespace {
u32 g_tables[8][256];

inline u32 ReadLe32(const u8* p) {
  u32 v;
  std::memcpy(&v, p, 4);
  if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) v = __builtin_bswap32(v);
  return v;
}
}  // namespace

void InitCrc32Table() {
  for (u32 i = 0; i < 256; i++) {
    u32 c = i;
    for (int k = 0; k < 8; k++) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    g_tables[0][i] = c;
  }
  for (u32 i = 0; i < 256; i++)
    for (int t = 1; t < 8; t++) g_tables[t][i] = (g_tables[t - 1][i] >> 8) ^ g_tables[0][g_tables[t - 1][i] & 0xFF];
}

const u32* Crc32Table() {
  if (g_tables[0][1] == 0) InitCrc32Table();
  return g_tables[0];
}

u32 Crc32Update(u32 crc, const void* data, size_t size) {
  if (g_tables[7][1] == 0) InitCrc32Table();
  const u8* p = static_cast<const u8*>(data);
  const u32* t0 = g_tables[0];
  for (; size > 0 && (reinterpret_cast<uintptr_t>(p) & 7) != 0; size--, p++)
    crc = t0[(crc ^ *p) & 0xFF] ^ (crc >> 8);
  for (; size >= 8; size -= 8, p += 8) {
    u32 a = crc ^ ReadLe32(p);
    u32 b = ReadLe32(p + 4);
    crc = g_tables[7][a & 0xFF] ^ g_tables[6][(a >> 8) & 0xFF] ^ g_tables[5][(a >> 16) & 0xFF] ^
          g_tables[4][a >> 24] ^ g_tables[3][b & 0xFF] ^ g_tables[2][(b >> 8) & 0xFF] ^
          g_tables[1][(b >> 16) & 0xFF] ^ g_tables[0][b >> 24];
  }
  for (; size > 0; size--, p++) crc = t0[(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return crc;
}
