// Parsing one block header from a HeaderBuffer: the common fields, the record of the block's
// type, the header checksums and where the next block starts. Pure: the only input is the
// buffer's source; messages, error codes and the decision what to do with a bad block belong
// to the archive reader.
#pragma once
#include "archive/block_format.h"
#include "archive/header_buffer.h"

enum class BlockStatus {
  kOk,
  kNoHeader,  // not a single byte of the header could be read: the input ended
  kTooSmall,  // headerSize below 7: the block is broken
};

// The records a reader keeps; ParseBlock fills the one that matches the block's type and
// leaves the others alone.
struct BlockRecords {
  MainHeader mainHeader;
  FileHeader fileHeader;
  FileHeader serviceHeader;
  EndHeader endHeader;
};

struct BlockInfo {
  BlockHeader header;
  u64 blockStart = 0;
  // Wraps around for absurd sizes; lengthValid() is then false.
  u64 nextBlockStart = 0;
  // Where the bytes taken for the header end (after the salt and the units read when
  // encrypted), and where the data area of a file or service block begins.
  u64 headerEnd = 0;
  u64 dataStart = 0;
  // Valid header bytes (what the reader returns for a block).
  size_t headerBytes = 0;
  // Low 16 bits of the complemented CRC-32 over the checksum extent: all valid bytes, or up
  // to the end of the parsed fields for a file or service block with flag 0008h.
  u16 computedHeaderCrc = 0;
  // The same over all valid bytes, whatever the extent.
  u16 fullHeaderCrc = 0;
  // The 32-bit data size of a block of another type with flag 8000h.
  u32 dataSize = 0;
  bool encrypted = false;

  bool crcMatches() const { return computedHeaderCrc == header.headerCrc; }
  bool lengthValid() const { return nextBlockStart > blockStart; }
};

// Reads and parses the block at `blockStart`. An encrypted buffer (decryptor attached) means
// the 8 salt bytes before the header were already consumed, and the next block starts after
// the header's padding to 16 bytes.
[[nodiscard]] BlockStatus ParseBlock(HeaderBuffer& buffer, u64 blockStart,
                                     BlockRecords& records, BlockInfo& info);

// Bytes the reader appends after the first 7: only 13 in all for an old comment block and a
// main block with an embedded comment.
size_t HeaderRestSize(const BlockHeader& header);

// The per-type parts, for callers that read the common header themselves. Each starts at the
// buffer's read position (7 after the common fields) and copies `common` into the record.
void ParseMainHeader(HeaderBuffer& buffer, const BlockHeader& common, MainHeader& main);
void ParseFileHeader(HeaderBuffer& buffer, const BlockHeader& common, FileHeader& file);
void ParseEndHeader(HeaderBuffer& buffer, const BlockHeader& common, EndHeader& end);

// The name rules: takes the name field at the read position into file.name and, for a file
// block, file.wideName; then the separator rules.
void ParseFileName(HeaderBuffer& buffer, FileHeader& file);
