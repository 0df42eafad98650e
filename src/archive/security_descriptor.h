// The layout of a self-relative Windows security descriptor, the data of an "ACL" service
// block: checked before the system is handed the bytes, since the system call takes no
// length and would follow hostile offsets past the end of the data.
#pragma once
#include <cstddef>

#include "base/types.h"

// Header 20 bytes, two SIDs of at most 68 bytes, two access lists of at most 65535 bytes;
// gaps between the parts are allowed, so the limit leaves room for them.
constexpr size_t kMaxSecurityDescriptorSize = 0x40000;

// Revision 1, the self-relative control bit, and every part that the control bits and
// offsets name lying inside `size` bytes: owner and group SIDs (revision 1, at most 15
// sub-authorities), access lists (revision 2 to 4, size at least their header) with every
// entry inside its list.
bool IsValidSecurityDescriptor(const u8* data, size_t size);
