// The layout check of "ACL" data on arbitrary bytes. What it accepts is walked again here
// the way the system walks a descriptor (owner, group, both lists and their entries), so an
// accepted descriptor that points outside the input traps, and the sanitizers see any read
// past the end by the check itself.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "archive/security_descriptor.h"
#include "base/byte_order.h"

namespace {

void Need(size_t size, u64 offset, u64 length) {
  if (offset > size || length > size - offset) __builtin_trap();
}

void WalkAcl(const u8* d, size_t size, u32 offset) {
  Need(size, offset, 8);
  u32 aclSize = LoadLe16(d + offset + 2), count = LoadLe16(d + offset + 4);
  Need(size, offset, aclSize);
  u32 at = 8;
  for (u32 i = 0; i < count; i++) {
    Need(aclSize, at, 4);
    at += LoadLe16(d + offset + at + 2);
    Need(aclSize, 0, at);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy: a read one byte past the end is a heap overflow.
  std::unique_ptr<u8[]> d(new u8[size ? size : 1]);
  if (size) std::memcpy(d.get(), data, size);
  if (!IsValidSecurityDescriptor(d.get(), size)) return 0;
  u16 control = LoadLe16(d.get() + 2);
  for (size_t field : {4u, 8u}) {
    u32 sid = LoadLe32(d.get() + field);
    if (sid != 0) {
      Need(size, sid, 8);
      Need(size, sid, 8 + 4u * d[sid + 1]);
    }
  }
  if ((control & 0x0010) && LoadLe32(d.get() + 12)) WalkAcl(d.get(), size, LoadLe32(d.get() + 12));
  if ((control & 0x0004) && LoadLe32(d.get() + 16)) WalkAcl(d.get(), size, LoadLe32(d.get() + 16));
  return 0;
}
