/*
 * Strict UTF-8 decoding into UTF-16, and conversion back to a std::string. NextUtf8CodePoint reads
 * one code point and advances the index. DecodeUtf8Strict repeats it over the whole text and
 * splits code points above FFFFh into surrogate pairs. ToUtf8 copies the bytes that EncodeUtf8
 * returns.
 */
#include "pack/utf8_text.h"

#include "pack/name_field.h"

bool NextUtf8CodePoint(const u8* p, size_t size, size_t& i, u32& cp) {
  u32 b = p[i], need, min;
  if (b < 0x80) {
    cp = b, need = 0, min = 0;
  } else if ((b & 0xE0) == 0xC0) {
    cp = b & 0x1F, need = 1, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    cp = b & 0x0F, need = 2, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    cp = b & 0x07, need = 3, min = 0x10000;
  } else {
    return false;
  }
  // Written as size - i - 1 so the test cannot wrap; it relies on i < size on entry, which the
  // caller's loop ensures.
  if (size - i - 1 < need) return false;
  for (size_t k = 1; k <= need; k++) {
    u32 c = p[i + k];
    if ((c & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (c & 0x3F);
  }
  // min rejects overlong forms: for example C0 80 decodes to 0, which is below 80h.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return false;
  i += need + 1;
  return true;
}

bool DecodeUtf8Strict(std::string_view text, std::u16string& out) {
  out.clear();
  const auto* p = reinterpret_cast<const u8*>(text.data());
  const size_t size = text.size();
  size_t i = 0;
  while (i < size) {
    u32 cp;
    // On failure, out keeps the units decoded before the bad sequence.
    if (!NextUtf8CodePoint(p, size, i, cp)) return false;
    if (cp >= 0x10000) {
      // Example: 1F600h - 10000h = F600h, so the high unit is D800h + 3Dh = D83Dh and the low unit
      // is DC00h + 200h = DE00h.
      out.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
  }
  return true;
}

std::string ToUtf8(std::u16string_view text) {
  std::vector<u8> bytes = EncodeUtf8(text);
  return std::string(bytes.begin(), bytes.end());
}
