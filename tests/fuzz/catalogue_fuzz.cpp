// The message catalogue on hostile bytes: the search for the block over the input as a
// file's start, then the input loaded as a block (first byte: 8-bit or 16-bit form) and
// looked up with keys that entry lines may carry.
#include <cstddef>
#include <cstdint>

#include "locale/catalogue_scan.h"
#include "locale/message_catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)FindCatalogueBlock(std::span<const u8>(data, size));
  if (size == 0) return 0;
  MessageCatalogue catalogue;
  if (!catalogue.loadBlock(data + 1, size - 1, (data[0] & 1) != 0)) return 0;
  char16_t buffer[64] = u"Error";
  for (size_t n : {size_t(0), size_t(1), size_t(8), size_t(64)})
    catalogue.Translate(buffer, buffer, n, TextKind::kString, nullptr);
  (void)catalogue.Translate(u"", 512, TextKind::kDialog, u"STARTDLG");
  (void)catalogue.DialogScale(u"STARTDLG");
  // Keys taken from the block itself, so lookups that match are exercised too.
  std::u16string_view text = catalogue.text();
  for (size_t i = 0; i + 8 <= text.size() && i < 4096; i += 97) {
    CatalogueKey key;
    for (size_t k = 0; k < 8; k++) key[k] = text[i + k];
    (void)catalogue.FindEntry(key);
  }
  return 0;
}
