// Dispatch by block type, checksum extents and the block-length rule.
#include "archive/block_parser.h"

namespace {

u16 HeaderCrcOf(u32 crcRegister) { return u16(~crcRegister); }

bool ReadsShortBlock(const BlockHeader& h) {
  return h.blockType == block::kOldComment ||
         (h.blockType == block::kMain && (h.flags & mainflag::kOldComment));
}

}  // namespace

size_t HeaderRestSize(const BlockHeader& header) {
  if (ReadsShortBlock(header)) return kShortBlockSize - kBlockHeaderSize;
  return header.headerSize - kBlockHeaderSize;
}

void ParseMainHeader(HeaderBuffer& buffer, const BlockHeader& common, MainHeader& main) {
  static_cast<BlockHeader&>(main) = common;
  main.avPositionHigh = buffer.get2();
  main.avPosition = buffer.get4();
  // With an embedded comment only 13 bytes are valid, so the byte reads as 0 there.
  main.encryptVersion = (common.flags & mainflag::kEncryptVersion) ? buffer.get1() : 0;
}

void ParseEndHeader(HeaderBuffer& buffer, const BlockHeader& common, EndHeader& end) {
  static_cast<BlockHeader&>(end) = common;
  end.archiveDataCrc = (common.flags & endflag::kDataCrc) ? buffer.get4() : 0;
  end.volumeNumber = (common.flags & endflag::kVolumeNumber) ? buffer.get2() : 0;
}

BlockStatus ParseBlock(HeaderBuffer& buffer, u64 blockStart, BlockRecords& records,
                       BlockInfo& info) {
  info = BlockInfo{};
  info.blockStart = blockStart;
  info.encrypted = buffer.encrypted();
  if (buffer.append(kBlockHeaderSize) == 0) return BlockStatus::kNoHeader;

  BlockHeader& h = info.header;
  h.headerCrc = buffer.get2();
  h.blockType = buffer.get1();
  h.flags = buffer.get2();
  h.headerSize = buffer.get2();
  if (h.headerSize < kBlockHeaderSize) {
    info.headerBytes = buffer.validBytes();
    return BlockStatus::kTooSmall;
  }
  (void)buffer.append(HeaderRestSize(h));

  u64 length = h.headerSize;
  bool extentToReadPosition = false;
  bool overflow = false;
  switch (h.blockType) {
    case block::kMain:
      ParseMainHeader(buffer, h, records.mainHeader);
      break;
    case block::kFile:
    case block::kService: {
      FileHeader& f = h.blockType == block::kFile ? records.fileHeader : records.serviceHeader;
      ParseFileHeader(buffer, h, f);
      if (__builtin_add_overflow(length, f.fullPackedSize, &length)) overflow = true;
      extentToReadPosition = (h.flags & fileflag::kComment) != 0;
      break;
    }
    case block::kEnd:
      ParseEndHeader(buffer, h, records.endHeader);
      break;
    default:
      if (h.flags & block::kHasDataSize) {
        info.dataSize = buffer.get4();
        length += info.dataSize;
      }
      break;
  }

  info.headerBytes = buffer.validBytes();
  info.fullHeaderCrc = HeaderCrcOf(buffer.checksum());
  info.computedHeaderCrc =
      extentToReadPosition ? HeaderCrcOf(buffer.checksumToReadPosition()) : info.fullHeaderCrc;
  u64 stored = h.headerSize;
  u64 taken = buffer.heldBytes();
  if (info.encrypted) {
    // The header is stored padded to whole cipher units after its 8-byte salt.
    u64 padded = (u64(h.headerSize) + kCipherUnit - 1) / kCipherUnit * kCipherUnit;
    stored = kHeaderSaltSize + padded;
    taken += kHeaderSaltSize;
    if (__builtin_add_overflow(length, padded - h.headerSize + kHeaderSaltSize, &length))
      overflow = true;
  }
  info.headerEnd = blockStart + taken;
  info.dataStart = blockStart + stored;
  // A length that wraps around would let a hostile size point the next block anywhere,
  // even forward; such a block is broken like one that does not advance.
  if (overflow || __builtin_add_overflow(blockStart, length, &info.nextBlockStart))
    info.nextBlockStart = blockStart;
  return BlockStatus::kOk;
}
