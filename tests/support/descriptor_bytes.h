// Self-relative security descriptors laid out byte by byte for tests: the header, owner and
// group SIDs, and a discretionary access list of allow entries.
#pragma once
#include <algorithm>
#include <vector>

#include "base/types.h"

namespace descriptor_bytes {

// S-1-1-0, everyone.
inline std::vector<u8> EveryoneSid() { return {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}; }
// S-1-5-32-544, the administrators group.
inline std::vector<u8> AdministratorsSid() {
  return {1, 2, 0, 0, 0, 0, 0, 5, 0x20, 0, 0, 0, 0x20, 0x02, 0, 0};
}

constexpr u32 kFullAccess = 0x001F01FF;
constexpr u32 kWriteData = 0x00000002;

inline void Put16(std::vector<u8>& v, size_t at, u32 x) {
  v[at] = u8(x);
  v[at + 1] = u8(x >> 8);
}
inline void Put32(std::vector<u8>& v, size_t at, u32 x) {
  for (int i = 0; i < 4; i++) v[at + size_t(i)] = u8(x >> (8 * i));
}

// Owner and group: administrators; discretionary list: one allow entry of `mask` for `sid`
// (O:BAG:BAD:(A;;FA;;;WD) for the defaults). 80 bytes.
inline std::vector<u8> AllowOne(const std::vector<u8>& sid = EveryoneSid(),
                                u32 mask = kFullAccess) {
  std::vector<u8> owner = AdministratorsSid();
  std::vector<u8> d(20, 0);
  d[0] = 1;                  // revision
  Put16(d, 2, 0x8004);       // self-relative, discretionary list present
  Put32(d, 4, 20);           // owner
  Put32(d, 8, u32(20 + owner.size()));  // group
  Put32(d, 12, 0);           // no system list
  Put32(d, 16, u32(20 + 2 * owner.size()));  // discretionary list
  d.insert(d.end(), owner.begin(), owner.end());
  d.insert(d.end(), owner.begin(), owner.end());
  size_t aceSize = 8 + sid.size();
  std::vector<u8> acl(8 + aceSize, 0);
  acl[0] = 2;                            // list revision
  Put16(acl, 2, u32(acl.size()));        // list size
  Put16(acl, 4, 1);                      // entry count
  acl[8] = 0;                            // allow
  Put16(acl, 10, u32(aceSize));
  Put32(acl, 12, mask);
  std::copy(sid.begin(), sid.end(), acl.begin() + 16);
  d.insert(d.end(), acl.begin(), acl.end());
  return d;
}

// Whether the descriptor's discretionary list holds an allow entry for `sid` whose mask
// has every bit of `bits`. Reads only inside the given bytes.
inline bool Allows(const std::vector<u8>& d, const std::vector<u8>& sid, u32 bits) {
  auto get16 = [&](size_t at) { return u32(d[at] | (d[at + 1] << 8)); };
  auto get32 = [&](size_t at) { return get16(at) | (get16(at + 2) << 16); };
  if (d.size() < 20 || (get16(2) & 0x0004) == 0) return false;
  size_t acl = get32(16);
  if (acl == 0 || acl + 8 > d.size()) return false;
  size_t end = acl + get16(acl + 2), at = acl + 8;
  if (end > d.size()) return false;
  for (u32 i = 0, n = get16(acl + 4); i < n && at + 8 <= end; i++) {
    size_t size = get16(at + 2);
    if (size < 8 || at + size > end) return false;
    bool sameSid = size - 8 >= sid.size() && std::equal(sid.begin(), sid.end(), d.begin() + long(at + 8));
    if (d[at] == 0 && sameSid && (get32(at + 4) & bits) == bits) return true;
    at += size;
  }
  return false;
}

}  // namespace descriptor_bytes
