// Building name fields; the compact form comes from compact_name_encoder.cpp.
#include "pack/name_field.h"

#include "pack/compact_name_encoder.h"

// A surrogate pair such as D83D DE00 combines to 1F600h and becomes F0 9F 98 80.
std::vector<u8> EncodeUtf8(std::u16string_view wide) {
  std::vector<u8> out;
  for (size_t i = 0; i < wide.size(); i++) {
    u32 c = wide[i];
    // Only a high unit directly followed by a low unit combines; any other surrogate takes the
    // 3-byte branch.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      i++;
    }
    if (c < 0x80) {
      out.push_back(u8(c));
    } else if (c < 0x800) {
      out.push_back(u8(0xC0 | (c >> 6)));
      out.push_back(u8(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(u8(0xE0 | (c >> 12)));
      out.push_back(u8(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(u8(0x80 | (c & 0x3F)));
    } else {
      out.push_back(u8(0xF0 | (c >> 18)));
      out.push_back(u8(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(u8(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(u8(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

bool BuildNameField(NameEncoding encoding, std::string_view narrow, std::u16string_view wide,
                    std::vector<u8>& field) {
  field.clear();
  // Both names are checked whatever the encoding, even the one the field does not use.
  if (narrow.find('\0') != std::string_view::npos) return false;
  if (wide.find(u'\0') != std::u16string_view::npos) return false;
  switch (encoding) {
    case NameEncoding::kNarrow:
      field.assign(narrow.begin(), narrow.end());
      break;
    case NameEncoding::kUtf8:
      field = EncodeUtf8(wide);
      break;
    case NameEncoding::kCompact: {
      // The zero byte separates the two parts, which is why the narrow name must hold none.
      field.assign(narrow.begin(), narrow.end());
      field.push_back(0);
      std::vector<u8> encoded = EncodeCompactName(narrow, wide);
      field.insert(field.end(), encoded.begin(), encoded.end());
      break;
    }
  }
  // The length is checked last, so after this false the field still holds the built bytes; after a
  // zero-character false it is empty.
  return field.size() <= 0xFFFF;
}
