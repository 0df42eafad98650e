// Finding the message catalogue block in the executable: a scan of the file's first chunks
// for the marker "***messages**" in 8-bit or 16-bit little-endian characters, ending early
// at the stop sequence. Reads through a small source interface so that the packer can check
// on its own bytes that an installer will find the block it wrote.
#pragma once
#include <span>

#include "base/types.h"

enum class BlockForm { kNone, kNarrow, kWide };

struct BlockStart {
  BlockForm form = BlockForm::kNone;
  u64 offset = 0;
};

constexpr int kScanChunks = 128;
constexpr u32 kScanChunkBytes = 8192;
// Consecutive chunks overlap by the longest pattern (a 16-bit marker needs 32 bytes of room),
// so a marker of either form that crosses a chunk border is found in the next chunk.
constexpr u32 kScanOverlap = 32;

class ScanSource {
 public:
  virtual ~ScanSource() = default;
  // Up to `size` bytes from `position`; the count read, 0 at the end or on failure.
  virtual u32 readAt(u64 position, u8* buffer, u32 size) = 0;
};

BlockStart FindCatalogueBlock(ScanSource& source);
// The same scan over bytes in memory (the start of a file).
BlockStart FindCatalogueBlock(std::span<const u8> bytes);
