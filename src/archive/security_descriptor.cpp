/*
 * Checks the bounds of a self-relative security descriptor. Its 20-byte header holds offsets,
 * measured from the start, to the owner, group and both access lists. Each part those offsets name
 * is checked to lie wholly inside `size` before anything reads it. An offset of zero leaves that
 * part out and is not checked.
 */
#include "archive/security_descriptor.h"

#include "base/byte_order.h"

namespace {

constexpr size_t kHeaderSize = 20;
constexpr u16 kDaclPresent = 0x0004, kSaclPresent = 0x0010, kSelfRelative = 0x8000;
constexpr size_t kSidHeaderSize = 8;
constexpr u8 kMaxSubAuthorities = 15;
constexpr size_t kAclHeaderSize = 8, kAceHeaderSize = 4;
constexpr u8 kMinAclRevision = 2, kMaxAclRevision = 4;

bool ValidSid(const u8* data, size_t size, u32 offset) {
  // Bounding offset by size first keeps size - offset from wrapping; an offset inside the header
  // is also refused.
  if (offset < kHeaderSize || offset > size || size - offset < kSidHeaderSize) return false;
  const u8* sid = data + offset;
  if (sid[0] != 1 || sid[1] > kMaxSubAuthorities) return false;
  // Example: two sub-authorities need 8 + 4 * 2 = 16 bytes from the offset.
  return size - offset >= kSidHeaderSize + 4 * size_t(sid[1]);
}

bool ValidAcl(const u8* data, size_t size, u32 offset) {
  if (offset < kHeaderSize || offset > size || size - offset < kAclHeaderSize) return false;
  const u8* acl = data + offset;
  if (acl[0] < kMinAclRevision || acl[0] > kMaxAclRevision) return false;
  size_t aclSize = LoadLe16(acl + 2);
  u32 aceCount = LoadLe16(acl + 4);
  if (aclSize < kAclHeaderSize || aclSize > size - offset) return false;
  // At most 65535 entries, each at least 4 bytes inside a list of at most 65535 bytes.
  size_t at = kAclHeaderSize;
  for (u32 i = 0; i < aceCount; i++) {
    // Each entry's size sits at bytes 2-3 of its header, and `at` grows by it. Comparing against
    // aclSize - at keeps every entry, and the next one's header, inside the list.
    if (aclSize - at < kAceHeaderSize) return false;
    size_t aceSize = LoadLe16(acl + at + 2);
    if (aceSize < kAceHeaderSize || aceSize > aclSize - at) return false;
    at += aceSize;
  }
  return true;
}

}  // namespace

bool IsValidSecurityDescriptor(const u8* data, size_t size) {
  if (data == nullptr || size < kHeaderSize || size > kMaxSecurityDescriptorSize) return false;
  if (data[0] != 1) return false;
  u16 control = LoadLe16(data + 2);
  if ((control & kSelfRelative) == 0) return false;
  u32 owner = LoadLe32(data + 4), group = LoadLe32(data + 8);
  u32 sacl = LoadLe32(data + 12), dacl = LoadLe32(data + 16);
  if (owner != 0 && !ValidSid(data, size, owner)) return false;
  if (group != 0 && !ValidSid(data, size, group)) return false;
  if ((control & kSaclPresent) && sacl != 0 && !ValidAcl(data, size, sacl)) return false;
  if ((control & kDaclPresent) && dacl != 0 && !ValidAcl(data, size, dacl)) return false;
  return true;
}
