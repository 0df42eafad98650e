#include "locale/catalogue_scan.h"

#include <memory>
#include <new>

namespace {

// The stub's own code must not hold the marker or the stop sequence as plain bytes, or the
// scan would meet them in the stub first: both are kept XORed with a mask.
constexpr u8 kMask = 0x3C;
// "*messages**": the marker after its first two asterisks.
constexpr u8 kMarkerTail[11] = {'*' ^ kMask, 'm' ^ kMask, 'e' ^ kMask, 's' ^ kMask,
                                's' ^ kMask, 'a' ^ kMask, 'g' ^ kMask, 'e' ^ kMask,
                                's' ^ kMask, '*' ^ kMask, '*' ^ kMask};
// "w.exe" A8h: the scan gives up when it meets these bytes.
constexpr u8 kStop[6] = {'w' ^ kMask, '.' ^ kMask, 'e' ^ kMask, 'x' ^ kMask, 'e' ^ kMask,
                         0xA8 ^ kMask};

bool NarrowMarkerAt(const u8* p) {
  if (p[0] != '*' || p[1] != '*') return false;
  for (int k = 0; k < 11; k++)
    if (p[2 + k] != (kMarkerTail[k] ^ kMask)) return false;
  return true;
}

bool WideMarkerAt(const u8* p) {
  if (p[0] != '*' || p[1] != 0 || p[2] != '*' || p[3] != 0) return false;
  for (int k = 0; k < 11; k++)
    if (p[4 + 2 * k] != (kMarkerTail[k] ^ kMask) || p[5 + 2 * k] != 0) return false;
  return true;
}

bool StopAt(const u8* p) {
  for (int k = 0; k < 6; k++)
    if (p[k] != (kStop[k] ^ kMask)) return false;
  return true;
}

class MemorySource : public ScanSource {
 public:
  explicit MemorySource(std::span<const u8> bytes) : bytes_(bytes) {}
  u32 readAt(u64 position, u8* buffer, u32 size) override {
    if (position >= bytes_.size()) return 0;
    u64 left = bytes_.size() - position;
    u32 n = left < size ? u32(left) : size;
    for (u32 i = 0; i < n; i++) buffer[i] = bytes_[size_t(position) + i];
    return n;
  }

 private:
  std::span<const u8> bytes_;
};

}  // namespace

BlockStart FindCatalogueBlock(ScanSource& source) {
  std::unique_ptr<u8[]> chunk(new (std::nothrow) u8[kScanChunkBytes]);
  if (!chunk) return {};
  u64 p = 0;
  for (int c = 0; c < kScanChunks; c++) {
    u32 n = source.readAt(p, chunk.get(), kScanChunkBytes);
    if (n > kScanChunkBytes) n = 0;
    const u8* b = chunk.get();
    // Every pattern read at offset i lies within the n bytes read: 13 bytes for the 8-bit
    // marker and 6 for the stop sequence with i <= n - 16; 26 for the 16-bit one with
    // i <= n - 32.
    for (u32 i = 0; n >= 16 && i <= n - 16; i++) {
      if (NarrowMarkerAt(b + i)) return {BlockForm::kNarrow, p + i};
      if (n >= 32 && i <= n - 32 && WideMarkerAt(b + i)) return {BlockForm::kWide, p + i};
      if (StopAt(b + i)) return {};
    }
    // A short chunk is the end of the file: the next one would only repeat its last bytes.
    if (n < kScanChunkBytes) break;
    p += n - kScanOverlap;
  }
  return {};
}

BlockStart FindCatalogueBlock(std::span<const u8> bytes) {
  MemorySource source(bytes);
  return FindCatalogueBlock(source);
}
