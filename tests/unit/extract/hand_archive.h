// Archives laid out byte by byte for the extraction tests that also run as Windows
// programs, where the packer is not built: signature, main block, stored file and service
// blocks, end block. Each field is written where the block format puts it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "crypt/crc32.h"

class HandArchive {
 public:
  static constexpr u32 kDosTime = 0x5A8C6000;  // 2025-04-12 12:00:00

  HandArchive() {
    // The signature is kept masked, as the reader keeps it.
    static constexpr u8 kMasked[7] = {0x77 ^ kSignatureMask, 0x2E ^ kSignatureMask,
                                      0x65 ^ kSignatureMask, 0x78 ^ kSignatureMask,
                                      0x65 ^ kSignatureMask, 0x07 ^ kSignatureMask,
                                      0x00 ^ kSignatureMask};
    for (u8 b : kMasked) bytes_.push_back(u8(b ^ kSignatureMask));
    std::vector<u8> main = Header(0x73, 0, 13);  // authenticity position 0 in 7..12
    Seal(main);
  }

  struct Entry {
    std::string name;
    std::string data;
    u32 attributes = 0x20;
    u16 flags = 0;
    bool badCrc = false;
  };

  HandArchive& file(const Entry& e) {
    block(0x74, e.flags, e.name, {}, e.data, e.attributes, e.badCrc);
    return *this;
  }
  HandArchive& folder(const std::string& name) {
    block(0x74, 0x00E0, name, {}, {}, 0x10, false);
    return *this;
  }
  // A stored service block; serviceData as raw bytes.
  HandArchive& service(const std::string& name, const std::vector<u8>& serviceData,
                       std::string_view data, bool badCrc = false) {
    block(0x7A, 0, name, serviceData, data, 0, badCrc);
    return *this;
  }
  // An "STM" block whose service data is `streamName` as UTF-16 little-endian, as given.
  HandArchive& stream(std::u16string_view streamName, std::string_view data, bool badCrc = false) {
    std::vector<u8> sd;
    for (char16_t c : streamName) {
      sd.push_back(u8(c));
      sd.push_back(u8(c >> 8));
    }
    return service("STM", sd, data, badCrc);
  }
  HandArchive& acl(const std::vector<u8>& descriptor) {
    return service("ACL", {}, std::string_view(reinterpret_cast<const char*>(descriptor.data()),
                                               descriptor.size()));
  }

  std::vector<u8> finish() {
    std::vector<u8> end = Header(0x7B, 0, 7);
    Seal(end);
    return bytes_;
  }

 private:
  static std::vector<u8> Header(u8 type, u16 flags, u16 size) {
    std::vector<u8> h(size, 0);
    h[2] = type;
    Put16(h, 3, flags);
    Put16(h, 5, size);
    return h;
  }
  static void Put16(std::vector<u8>& h, size_t at, u32 v) {
    h[at] = u8(v);
    h[at + 1] = u8(v >> 8);
  }
  static void Put32(std::vector<u8>& h, size_t at, u32 v) {
    for (int i = 0; i < 4; i++) h[at + size_t(i)] = u8(v >> (8 * i));
  }
  // Header checksum: low 16 bits of the CRC-32 from offset 2.
  void Seal(std::vector<u8>& h) {
    u32 crc = ~Crc32Update(kCrc32Start, h.data() + 2, h.size() - 2);
    Put16(h, 0, crc & 0xFFFF);
    bytes_.insert(bytes_.end(), h.begin(), h.end());
  }

  void block(u8 type, u16 flags, const std::string& name, const std::vector<u8>& serviceData,
             std::string_view data, u32 attributes, bool badCrc) {
    size_t size = 32 + name.size() + serviceData.size();
    std::vector<u8> h = Header(type, flags, u16(size));
    Put32(h, 7, u32(data.size()));   // packedSize
    Put32(h, 11, u32(data.size()));  // unpackedSize
    h[15] = 2;                       // hostSystem: attributes are Windows ones
    u32 crc = ~Crc32Update(kCrc32Start, data.data(), data.size());
    Put32(h, 16, badCrc ? crc ^ 1 : crc);  // dataCrc
    Put32(h, 20, kDosTime);
    h[24] = 29;   // unpackVersion
    h[25] = '0';  // stored
    Put16(h, 26, u32(name.size()));
    Put32(h, 28, attributes);
    std::copy(name.begin(), name.end(), h.begin() + 32);
    std::copy(serviceData.begin(), serviceData.end(), h.begin() + 32 + long(name.size()));
    Seal(h);
    bytes_.insert(bytes_.end(), data.begin(), data.end());
  }

  std::vector<u8> bytes_;
};
