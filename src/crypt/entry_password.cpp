/*
 * Copies the password into a terminated 128-unit buffer. For MS-DOS entries it replaces the copy
 * with its round trip through the caller's OEM converters. The plain copy stays when a converter
 * is missing or fails.
 */
#include "crypt/entry_password.h"

#include "crypt/wipe.h"

namespace {
size_t CopyTerminated(std::u16string_view text, char16_t* out) {
  size_t n = 0;
  for (; n < text.size() && n < kMaxPasswordLength && text[n] != 0; n++) out[n] = text[n];
  out[n] = 0;
  return n;
}
}  // namespace

size_t EntryPassword(std::u16string_view password, u8 hostSystem, const OemConversion& convert,
                     char16_t out[kPasswordUnits]) {
  size_t length = CopyTerminated(password, out);
  if (hostSystem != kHostSystemMsDos || length == 0 || convert.toOem == nullptr ||
      convert.fromOem == nullptr)
    return length;

  char oem[kPasswordUnits];
  char16_t back[kPasswordUnits];
  oem[0] = 0;
  back[0] = 0;
  bool ok = convert.toOem(out, oem, sizeof oem);
  oem[sizeof oem - 1] = 0;  // a converter that ignored the size still ends in the buffer
  if (ok) ok = convert.fromOem(oem, back, kPasswordUnits);
  if (ok) {
    // Building a string_view from `back` scans for a terminator, so one is forced inside the
    // buffer.
    back[kMaxPasswordLength] = 0;
    length = CopyTerminated(std::u16string_view(back), out);
  }
  SecureWipe(oem, sizeof oem);
  SecureWipe(back, sizeof back);
  return length;
}
