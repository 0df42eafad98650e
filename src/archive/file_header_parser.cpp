// File and service blocks: fixed fields, the 64-bit size rule, name, service data, salt,
// extended times, and for file blocks the attribute rules applied on reading.
#include "archive/block_parser.h"

namespace {

void ApplyAttributeRulesOnRead(FileHeader& f) {
  // Old archivers marked folders by attribute only.
  if (f.unpackVersion < 20 && (f.attributes & 0x10)) f.flags |= fileflag::kDirectoryMask;
  if (f.hostSystem >= kHostForeign) f.attributes = IsDirectoryEntry(f) ? 0x10 : 0x20;
}

}  // namespace

void ParseFileHeader(HeaderBuffer& buffer, const BlockHeader& common, FileHeader& f) {
  static_cast<BlockHeader&>(f) = common;
  f.packedSize = buffer.get4();
  f.unpackedSize = buffer.get4();
  f.hostSystem = buffer.get1();
  f.dataCrc = buffer.get4();
  f.dosTime = buffer.get4();
  f.unpackVersion = buffer.get1();
  f.method = buffer.get1();
  f.nameLength = buffer.get2();
  f.attributes = buffer.get4();
  if (f.flags & fileflag::kLargeSizes) {
    f.packedSizeHigh = buffer.get4();
    f.unpackedSizeHigh = buffer.get4();
  } else {
    f.packedSizeHigh = 0;
    f.unpackedSizeHigh = 0;
    if (f.unpackedSize == 0xFFFFFFFFu) {
      f.unpackedSize = 0x7FFFFFFF;
      f.unpackedSizeHigh = 0x7FFFFFFF;
    }
  }
  f.fullPackedSize = (u64(f.packedSizeHigh) << 32) | f.packedSize;
  f.fullUnpackedSize = (u64(f.unpackedSizeHigh) << 32) | f.unpackedSize;

  ParseFileName(buffer, f);

  f.serviceData.clear();
  if (f.isService()) {
    // The count ignores the high size fields and the times, as the format always has.
    long count = long(f.headerSize) - long(f.nameLength) - long(kFileHeaderFixedSize);
    if (f.flags & fileflag::kSalt) count -= long(kHeaderSaltSize);
    if (count > 0) {
      f.serviceData.resize(size_t(count));
      buffer.getBytes(f.serviceData.data(), size_t(count));
    }
  }

  if (f.flags & fileflag::kSalt)
    buffer.getBytes(f.salt, kHeaderSaltSize);
  else
    for (u8& b : f.salt) b = 0;

  if (f.flags & fileflag::kExtendedTimes)
    ParseExtendedTimes(buffer, f.dosTime, f.times);
  else
    SetDosTimeOnly(f.dosTime, f.times);
  f.modifiedTime = ToArchiveTime(f.times[kModifiedTime]);
  f.createdTime = ToArchiveTime(f.times[kCreatedTime]);
  f.accessedTime = ToArchiveTime(f.times[kAccessedTime]);
  f.archivedTime = ToArchiveTime(f.times[kArchivedTime]);

  if (!f.isService()) ApplyAttributeRulesOnRead(f);
}
