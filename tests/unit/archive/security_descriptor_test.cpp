// The layout check of "ACL" data: whole descriptors pass, every cut and every offset, count
// or size that points outside fails, without reading past the given bytes.
#include <gtest/gtest.h>

#include <functional>

#include "archive/security_descriptor.h"
#include "support/descriptor_bytes.h"

namespace db = descriptor_bytes;

namespace {

// An empty input still gets a one-byte allocation, but the size passed is 0, so the check sees no
// bytes at all.
bool Valid(const std::vector<u8>& d) {
  // An exact-size copy, so a read past the end is caught by the sanitizers.
  std::unique_ptr<u8[]> copy(new u8[d.size() ? d.size() : 1]);
  std::copy(d.begin(), d.end(), copy.get());
  return IsValidSecurityDescriptor(copy.get(), d.size());
}

// Offsets in AllowOne: owner 20, group 36, list 52 (entry at 60, its size at 62).
constexpr size_t kOwner = 20, kAcl = 52, kAce = 60;

TEST(SecurityDescriptor, WholeDescriptorsPass) {
  EXPECT_TRUE(Valid(db::AllowOne()));
  EXPECT_TRUE(Valid(db::AllowOne(db::AdministratorsSid(), 0x120089)));
  // A bare 20-byte header with every offset 0 passes. Byte 0 is revision 1, and 0x80 in byte 3
  // marks the self-relative form; the "absolute form" case clears that byte and fails.
  std::vector<u8> bare(20, 0);  // no owner, group or lists
  bare[0] = 1;
  bare[3] = 0x80;
  EXPECT_TRUE(Valid(bare));
}

TEST(SecurityDescriptor, EveryCutFails) {
  std::vector<u8> d = db::AllowOne();
  // Every prefix from 0 to size - 1 bytes must fail. The streamed n names the cut length in any
  // failure.
  for (size_t n = 0; n < d.size(); n++)
    EXPECT_FALSE(Valid(std::vector<u8>(d.begin(), d.begin() + long(n)))) << n;
}

TEST(SecurityDescriptor, DamagedFieldsFail) {
  struct Case {
    const char* what;
    std::function<void(std::vector<u8>&)> damage;
    bool valid;
  };
  // Each row damages one field of a fresh AllowOne and states whether the result must still pass.
  // List size 7 is below the 8-byte list header. An entry count of 2 or 65535 claims more entries
  // than the list size holds.
  const Case cases[] = {
      {"revision 2", [](auto& d) { d[0] = 2; }, false},
      {"absolute form", [](auto& d) { d[3] = 0; }, false},
      {"owner inside the header", [](auto& d) { db::Put32(d, 4, 8); }, false},
      {"owner past the end", [](auto& d) { db::Put32(d, 4, 0xFFFFFFF0u); }, false},
      {"group 4 bytes from the end", [](auto& d) { db::Put32(d, 8, u32(d.size() - 4)); }, false},
      {"owner SID revision 0", [](auto& d) { d[kOwner] = 0; }, false},
      {"owner with 16 sub-authorities", [](auto& d) { d[kOwner + 1] = 16; }, false},
      {"list revision 1", [](auto& d) { d[kAcl] = 1; }, false},
      {"list revision 5", [](auto& d) { d[kAcl] = 5; }, false},
      {"list size past the end", [](auto& d) { db::Put16(d, kAcl + 2, 29); }, false},
      {"list size below its header", [](auto& d) { db::Put16(d, kAcl + 2, 7); }, false},
      {"two entries in room for one", [](auto& d) { db::Put16(d, kAcl + 4, 2); }, false},
      {"65535 entries", [](auto& d) { db::Put16(d, kAcl + 4, 0xFFFF); }, false},
      {"entry size 0", [](auto& d) { db::Put16(d, kAce + 2, 0); }, false},
      {"entry size past the list", [](auto& d) { db::Put16(d, kAce + 2, 21); }, false},
      {"list offset past the end", [](auto& d) { db::Put32(d, 16, 0x7FFFFFFF); }, false},
      {"list not present: offset ignored",
       [](auto& d) {
         // Clearing byte 2 drops the flag that says the list is present, so its offset at 16 is no
         // longer checked.
         d[2] = 0;
         db::Put32(d, 16, 0x7FFFFFFF);
       },
       true},
      {"system list present with a bad offset",
       [](auto& d) {
         // 0x10 in byte 2 marks the system list as present, so its offset at 12 must then point
         // inside the data. With that offset left at 0, the descriptor still passes.
         d[2] |= 0x10;
         db::Put32(d, 12, 0x7FFFFFFF);
       },
       false},
      {"system list present, offset 0", [](auto& d) { d[2] |= 0x10; }, true},
      {"no entries", [](auto& d) { db::Put16(d, kAcl + 4, 0); }, true},
      {"trailing gap", [](auto& d) { d.resize(d.size() + 100, 0); }, true},
      {"over the size limit", [](auto& d) { d.resize(kMaxSecurityDescriptorSize + 1, 0); }, false},
  };
  // Each case starts from an undamaged copy, so one case's damage never carries into the next.
  for (const Case& c : cases) {
    std::vector<u8> d = db::AllowOne();
    c.damage(d);
    EXPECT_EQ(Valid(d), c.valid) << c.what;
  }
}

// A null pointer fails even when it comes with a non-zero size.
TEST(SecurityDescriptor, NullDataFails) { EXPECT_FALSE(IsValidSecurityDescriptor(nullptr, 100)); }

}  // namespace
