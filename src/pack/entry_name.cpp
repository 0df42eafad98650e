/*
 * Validates a UTF-8 path and fills a file block's name fields. Every rejection (bad UTF-8, empty,
 * ':' or a control character, too many UTF-16 units) happens before the block is changed. An ASCII
 * name is stored narrow as given. Any other name keeps its UTF-16 form and uses whichever field
 * builds smaller: the compact field over the OEM code page form, or UTF-8. Each field is a
 * candidate only if it fits kNameFieldLimit.
 */
#include "pack/entry_name.h"

#include "archive/block_format.h"
#include "pack/name_field.h"
#include "pack/utf8_text.h"
#include "platform/codepage.h"

namespace {

// Checks the UTF-8 bytes, not UTF-16 units; any byte of 80h or above belongs to a multi-byte
// sequence.
bool IsAscii(std::string_view text) {
  for (char c : text)
    if (u8(c) >= 0x80) return false;
  return true;
}

}  // namespace

bool SetEntryName(std::string_view path, FileBlock& block, std::string& error) {
  std::u16string wide;
  if (!DecodeUtf8Strict(path, wide)) {
    error = "the name is not valid UTF-8";
    return false;
  }
  if (wide.empty()) {
    error = "the name is empty";
    return false;
  }
  for (char16_t c : wide) {
    // The reader turns ':' into '_' and the installer cannot create control characters.
    if (c < 0x20 || c == 0x7F || c == u':') {
      error = "the name holds a character that cannot be extracted (':' or a control character)";
      return false;
    }
  }
  if (wide.size() >= kNameSize) {
    error = "the name is longer than 1023 UTF-16 units";
    return false;
  }

  block.wideName.clear();
  if (IsAscii(path)) {
    block.name = std::string(path);
    block.nameEncoding = NameEncoding::kNarrow;
    return true;
  }

  block.wideName = wide;
  std::string oem;
  std::vector<u8> compact, utf8;
  bool haveCompact = os::WideToCodePage(os::CodePage::kOem, wide, oem) && oem.size() < kNameSize &&
                     BuildNameField(NameEncoding::kCompact, oem, wide, compact) &&
                     compact.size() <= kNameFieldLimit;
  // The reader keeps 1022 units of a UTF-8 name, 1023 of a compact one.
  bool haveUtf8 = wide.size() < kNameSize - 1 && BuildNameField(NameEncoding::kUtf8, {}, wide, utf8) &&
                  utf8.size() <= kNameFieldLimit;
  // On equal sizes the compact field wins; UTF-8 is used only when compact fails or is larger.
  if (haveCompact && (!haveUtf8 || compact.size() <= utf8.size())) {
    block.name = oem;
    block.nameEncoding = NameEncoding::kCompact;
    return true;
  }
  if (haveUtf8) {
    block.name.clear();
    block.nameEncoding = NameEncoding::kUtf8;
    return true;
  }
  error = "the name is too long for a name field";
  return false;
}
