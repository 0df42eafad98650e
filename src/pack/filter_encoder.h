// The packer's side of filters: which filters a file gets (the --filters option and the
// automatic choice), the forward transform of each standard filter, and a driver that puts
// the filter records and the transformed blocks into an LZ stream.
//
// Every transformed block is checked by running the decoder's own native filter on it; a
// block that would not come back byte for byte goes out unfiltered instead.
//
//   FilterOptions opts;
//   ParseFilterOption("auto", opts);
//   FilterLzEncoder enc(lz, opts);
//   enc.beginFile(solid);
//   enc.compress(data, size, packed);
#pragma once
#include <string_view>
#include <vector>

#include "base/types.h"
#include "pack/lz_encoder.h"

struct FilterOptions {
  bool automatic = true;
  u32 kinds = 0;  // bit k set: kind k may be used (automatic choice or forced)
};
// "auto", "none", or a comma-separated list of x86, x86jump, ia64, delta, rgb, audio, upper.
// A listed filter is applied to the whole file (rgb and audio only where a BMP or WAV header
// gives their parameters, delta with the channel count that a trial finds best).
[[nodiscard]] bool ParseFilterOption(std::string_view text, FilterOptions& out);
// What "auto" means: x86 calls on executable code, delta, rgb and audio where the data
// suggests them.
FilterOptions AutomaticFilters();
const char* FilterName(u32 kind);

// One block of a file and the filter for it.
struct FilterSegment {
  u32 kind;
  size_t offset;
  size_t length;
  u32 channels;  // R0: channels (Delta, Audio), bytes per row (RgbImage)
  u32 extra;     // R1: first red byte (RgbImage)
};

// Blocks of at most the filter's size limit, in file order, not overlapping.
std::vector<FilterSegment> PlanFilters(const u8* data, size_t size, const FilterOptions& options);

// The transform whose decoding by `kind` gives back `block`; `position` is the block's offset
// in its file. False when the decoder's filter would not restore the block exactly.
[[nodiscard]] bool EncodeFilterBlock(const FilterSegment& segment, const u8* block,
                                     u32 position, std::vector<u8>& encoded);

struct FilterStats {
  u32 blocks[8] = {};  // by kind
  u64 bytes[8] = {};
  u32 refused = 0;     // blocks sent unfiltered after the check
};

class FilterLzEncoder {
 public:
  FilterLzEncoder(LzEncoder& lz, FilterOptions options) : lz_(lz), options_(options) {}

  void beginFile(bool solid);
  // The start of a file (from offset 0), filtered as planned; the file may continue with
  // unfiltered lz.feed calls before lz.endFile.
  void encode(const u8* data, size_t size, std::vector<u8>& out);
  // encode + endFile.
  void compress(const u8* data, size_t size, std::vector<u8>& out) {
    encode(data, size, out);
    lz_.endFile(out);
  }
  const FilterStats& stats() const { return stats_; }

 private:
  // The record token for a block (queued with the block writer).
  Token recordFor(const FilterSegment& segment);

  LzEncoder& lz_;
  FilterOptions options_;
  FilterStats stats_;
  // The decoder's filter state, mirrored: filter number per kind (-1: not defined), the
  // last number used and the last block length per number.
  int numberOfKind_[8];
  u32 definedCount_ = 0;
  u32 lastNumber_ = 0;
  std::vector<u32> lastLength_;
};
