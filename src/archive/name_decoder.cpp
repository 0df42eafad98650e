// Compact Unicode name decoding. Flag bytes hold four 2-bit modes, most significant first:
// 0 a unit below 100h, 1 a unit with the shared high byte, 2 a full unit in two bytes,
// 3 a run over the narrow name (copied sign-extended, or corrected under the high byte).
#include "archive/name_decoder.h"

size_t NameDecoder::decode(const u8* narrow, size_t narrowSize, const u8* encoded,
                           size_t available, size_t encodedLength, char16_t* out,
                           size_t capacity) {
  flagByte_ = 0;
  flagBits_ = 0;
  if (capacity == 0) return 0;
  auto e = [&](size_t i) -> u32 { return i < available ? encoded[i] : 0; };
  auto n = [&](size_t o) -> u32 { return o < narrowSize ? narrow[o] : 0; };
  const size_t k = capacity;
  u32 high = e(0);
  size_t i = 1, o = 0;
  while (i < encodedLength) {
    if (o >= k) break;
    if (flagBits_ == 0) {
      flagByte_ = u8(e(i++));
      flagBits_ = 8;
    }
    switch (flagByte_ >> 6) {
      case 0:
        out[o++] = char16_t(e(i++));
        break;
      case 1:
        out[o++] = char16_t(high * 256 + e(i++));
        break;
      case 2:
        out[o++] = char16_t(e(i) + e(i + 1) * 256);
        i += 2;
        break;
      default: {
        u32 length = e(i++);
        if (length & 0x80) {
          u32 correction = e(i++);
          for (length = (length & 0x7F) + 2; length > 0 && o < k; length--, o++)
            out[o] = char16_t(high * 256 + ((n(o) + correction) & 0xFF));
        } else {
          for (length += 2; length > 0 && o < k; length--, o++)
            {
            u32 b = n(o);
            out[o] = char16_t(b >= 0x80 ? 0xFF00 | b : b);  // sign extension of the byte
          }
        }
        break;
      }
    }
    flagByte_ = u8(flagByte_ << 2);
    flagBits_ -= 2;
  }
  if (o >= k) o = k - 1;
  out[o] = 0;
  return o;
}
