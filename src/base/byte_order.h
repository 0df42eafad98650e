// Little-endian loads and stores; the archive format is little-endian throughout.
#pragma once
#include <cstring>

#include "base/types.h"

inline u16 LoadLe16(const u8* p) { return u16(p[0] | (p[1] << 8)); }
// Each byte is widened to u32 before shifting, so the top byte never shifts into a signed int;
// bytes 01 02 03 04 load as 04030201h.
inline u32 LoadLe32(const u8* p) {
  return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24);
}
// The low word comes first, at p.
inline u64 LoadLe64(const u8* p) { return u64(LoadLe32(p)) | (u64(LoadLe32(p + 4)) << 32); }

inline void StoreLe16(u8* p, u16 v) {
  p[0] = u8(v);
  p[1] = u8(v >> 8);
}
inline void StoreLe32(u8* p, u32 v) {
  for (int i = 0; i < 4; i++) p[i] = u8(v >> (8 * i));
}
inline void StoreLe64(u8* p, u64 v) {
  StoreLe32(p, u32(v));
  StoreLe32(p + 4, u32(v >> 32));
}
