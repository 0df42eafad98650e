// Building block headers byte by byte in tests, with the checksum filled in afterwards.
#pragma once
#include <string_view>
#include <vector>

#include "base/byte_order.h"
#include "base/types.h"
#include "crypt/crc32.h"

class HeaderBytes {
 public:
  HeaderBytes& put1(u32 v) {
    b.push_back(u8(v));
    return *this;
  }
  HeaderBytes& put2(u32 v) { return put1(v).put1(v >> 8); }
  HeaderBytes& put4(u32 v) { return put2(v).put2(v >> 16); }
  HeaderBytes& put(std::string_view s) {
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  HeaderBytes& put(const std::vector<u8>& v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
  // The common header with headerCrc and headerSize as placeholders.
  static HeaderBytes Common(u8 type, u16 flags) {
    HeaderBytes h;
    h.put2(0).put1(type).put2(flags).put2(0);
    return h;
  }
  // headerSize = all bytes so far (or `size`), headerCrc over bytes 2..crcEnd.
  std::vector<u8> done(size_t crcEnd = size_t(-1), size_t size = 0) {
    StoreLe16(b.data() + 5, u16(size ? size : b.size()));
    if (crcEnd > b.size()) crcEnd = b.size();
    StoreLe16(b.data(), u16(~Crc32Update(kCrc32Start, b.data() + 2, crcEnd - 2)));
    return b;
  }
  std::vector<u8> b;
};

// The fixed 32 bytes of a file or service block header, before the optional fields.
inline HeaderBytes FileCommon(u8 type, u16 flags, u32 packed, u32 unpacked, u8 host, u32 dataCrc,
                              u32 dosTime, u8 version, u8 method, u16 nameLength, u32 attributes) {
  HeaderBytes h = HeaderBytes::Common(type, flags);
  h.put4(packed).put4(unpacked).put1(host).put4(dataCrc).put4(dosTime).put1(version);
  h.put1(method).put2(nameLength).put4(attributes);
  return h;
}
