/*
 * Builds a catalogue key: a CRC-32 over one kind byte, then the context and the text, each
 * converted to the ANSI code page, complemented at the end and written as eight lower-case hex
 * digits, most significant first.
 */
#include "locale/catalogue_key.h"

#include "crypt/crc32.h"
#include "fs/text.h"

namespace {
constexpr size_t kAnsiBytes = 4096;

u32 AddAnsi(u32 crc, std::u16string_view text) {
  if (text.empty()) return crc;
  char ansi[kAnsiBytes];
  ansi[0] = 0;
  (void)ToAnsi(text, ansi, sizeof ansi);  // a cut text keys by its first 4095 bytes
  size_t n = 0;
  while (n < sizeof ansi && ansi[n] != 0) n++;
  return Crc32Update(crc, ansi, n);
}
}  // namespace

CatalogueKey KeyOf(TextKind kind, std::u16string_view context, std::u16string_view text) {
  const char letter = char(kind);
  u32 crc = Crc32Update(kCrc32Start, &letter, 1);
  crc = AddAnsi(crc, context);
  crc = AddAnsi(crc, text);
  crc = ~crc;
  static constexpr char kDigits[] = "0123456789abcdef";
  CatalogueKey key;
  // Digit i takes bits 28 - 4i to 31 - 4i, so 0x1a2b3c4d prints as "1a2b3c4d".
  for (int i = 0; i < 8; i++) key[size_t(i)] = char16_t(kDigits[(crc >> (28 - 4 * i)) & 15]);
  return key;
}
