// The on-disk block format: signature, block types, flag bits and the header records that
// the parser fills. Layouts and reading rules live in block_parser.cpp; this header only
// names things. Nothing here touches files.
#pragma once
#include "archive/extended_time.h"
#include "base/dyn_array.h"
#include "base/types.h"

// The signature's bytes live with the writer (pack/archive_signature.h) and, masked, with
// the reader (archive/archive.h): the stub must never hold them in plain form.
constexpr size_t kSignatureSize = 7;

// Bytes of the common header at the start of every block.
constexpr size_t kBlockHeaderSize = 7;
// A main block without the encryption-version byte, and the part of an old comment block or
// of a main block with an embedded comment that is read at all.
constexpr size_t kShortBlockSize = 13;
// Fixed part of a file or service block before the optional high sizes and the name.
constexpr size_t kFileHeaderFixedSize = 32;
// Encrypted headers start this far after the signature: a 13-byte main block never is.
constexpr size_t kFirstEncryptedOffset = kSignatureSize + kShortBlockSize;
constexpr size_t kHeaderSaltSize = 8;
constexpr size_t kCipherUnit = 16;

// Name field limits: bytes of the field taken at all, and the units of the two name forms
// (terminator included).
constexpr size_t kNameFieldLimit = 4095;
constexpr size_t kNameSize = 1024;

namespace block {
constexpr u8 kMain = 0x73, kFile = 0x74, kOldComment = 0x75, kOldSignature = 0x76,
             kOldBlock77 = 0x77, kOldBlock78 = 0x78, kOldSignature79 = 0x79, kService = 0x7A,
             kEnd = 0x7B;
// In blocks of the "other" types: a 32-bit data size follows the common header.
constexpr u16 kHasDataSize = 0x8000;
}  // namespace block

namespace mainflag {
// 0004h and 0040h exist but mean nothing to the reader.
constexpr u16 kVolume = 0x0001, kOldComment = 0x0002, kSolid = 0x0008, kNewNumbering = 0x0010,
              kEncryptedHeaders = 0x0080, kFirstVolume = 0x0100, kEncryptVersion = 0x0200;
}

namespace fileflag {
constexpr u16 kSplitBefore = 0x0001, kSplitAfter = 0x0002, kEncrypted = 0x0004,
              kComment = 0x0008, kSolid = 0x0010, kDirectoryMask = 0x00E0,
              kLargeSizes = 0x0100, kUnicodeName = 0x0200, kSalt = 0x0400,
              kOldVersion = 0x0800, kExtendedTimes = 0x1000;
}

namespace endflag {
constexpr u16 kNextVolume = 0x0001, kDataCrc = 0x0002, kZeroTail = 0x0004,
              kVolumeNumber = 0x0008;
}

// Service block attribute bit: the "CMT" text is UTF-16.
constexpr u32 kServiceUnicodeText = 0x01;

// The archiving system code from which attributes are no longer Windows attributes.
constexpr u8 kHostUnixLike = 3;
constexpr u8 kHostForeign = 6;

// Highest decoder version the reader accepts and the one from which header keys change.
constexpr u8 kMaxEncryptVersion = 36;

// Stands for a size the writer did not record (unpackedSize FFFFFFFFh without high fields).
constexpr u64 kUnknownSize = 0x7FFFFFFF7FFFFFFFull;

struct BlockHeader {
  u16 headerCrc = 0;
  u8 blockType = 0;
  u16 flags = 0;
  u16 headerSize = 0;
};

struct MainHeader : BlockHeader {
  MainHeader() {
    blockType = block::kMain;
    headerSize = kShortBlockSize;
  }
  u16 avPositionHigh = 0;
  u32 avPosition = 0;
  u8 encryptVersion = 0;
};

// File blocks (74h) and service blocks (7Ah) share this record. Holds a growable buffer for
// the service data, so it moves but does not copy.
struct FileHeader : BlockHeader {
  u32 packedSize = 0;
  u32 unpackedSize = 0;
  u8 hostSystem = 0;
  u32 dataCrc = 0;
  u32 dosTime = 0;
  u8 unpackVersion = 0;
  u8 method = 0;
  u16 nameLength = 0;
  u32 attributes = 0;
  u32 packedSizeHigh = 0;
  u32 unpackedSizeHigh = 0;
  u64 fullPackedSize = 0;
  u64 fullUnpackedSize = 0;
  // OEM code page, at most 1023 bytes, terminated.
  char name[kNameSize] = {};
  // Empty unless a file block carries a Unicode name; terminated.
  char16_t wideName[kNameSize] = {};
  DynArray<u8> serviceData;
  u8 salt[kHeaderSaltSize] = {};
  // The four times as stored (modification, creation, access, archiving), and as calendar
  // values in local time; all but the modification time may be unset.
  ExtendedTime times[kTimeCount];
  ArchiveTime modifiedTime, createdTime, accessedTime, archivedTime;

  bool isService() const { return blockType == block::kService; }
};

struct EndHeader : BlockHeader {
  u32 archiveDataCrc = 0;
  u16 volumeNumber = 0;
};

// The attribute rules that the extraction side applies (the parser applies the first two).
inline bool IsDirectoryEntry(const FileHeader& h) {
  return (h.flags & fileflag::kDirectoryMask) == fileflag::kDirectoryMask;
}
inline bool IsVolumeLabel(const FileHeader& h) {
  return h.hostSystem < kHostUnixLike && (h.attributes & 0x08) != 0;
}
inline void NormaliseAttributes(FileHeader& h) {
  if (h.hostSystem >= kHostUnixLike) h.attributes = IsDirectoryEntry(h) ? 0x10 : 0x20;
}
