/*
 * Builds a UTF-8 name for display, with C0, DEL and C1 control units shown as '?'.
 */
#include "pack/display_name.h"

#include "pack/utf8_text.h"
#include "platform/codepage.h"

std::string DisplayName(const FileHeader& header) {
  std::u16string wide(header.wideName);
  if (wide.empty()) {
    const std::string narrow(header.name);
    // If OEM conversion fails, each narrow byte becomes one unit as it is.
    if (!os::CodePageToWide(os::CodePage::kOem, narrow, wide)) wide.assign(narrow.begin(), narrow.end());
  }
  for (char16_t& c : wide)
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) c = u'?';
  return ToUtf8(wide);
}
