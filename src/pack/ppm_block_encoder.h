// PpmBlockEncoder: method-29 files with PPM blocks. Each file is cut into segments; a segment
// is coded with the PPM model unless a trial shows that the LZ encoder codes it clearly
// smaller, so a file may switch between PPM and LZ blocks (escape code 0, block headers).
// Inside PPM blocks, long repeats become escape code 4 and long runs code 5, the escape
// byte is the rarest byte of the file (header bit 6 when it changes), and a file in PPM mode
// ends with escape code 2. Files of a solid archive continue the model; every non-solid file
// starts a new one, so it can be extracted alone.
//
//   LzEncoder lz(level);
//   PpmBlockEncoder enc(lz, PpmOptions{order, megabytes});
//   enc.beginFile(solid);
//   enc.compress(data, size, packed);
#pragma once
#include <string_view>
#include <vector>

#include "base/dyn_array.h"
#include "base/types.h"
#include "pack/lz_encoder.h"
#include "pack/ppm_encoder.h"
#include "pack/range_encoder.h"
#include "unpack/ppm_model.h"

struct PpmOptions {
  int order = 6;        // 2..64; above 16 rounded down to 19, 22, ..., 64
  u32 memoryMb = 16;    // 1..256
  bool allowLz = true;  // try LZ for each segment and keep it where it is smaller
  size_t segmentSize = size_t(1) << 20;  // unit of the PPM-or-LZ decision
};

struct PpmStats {
  u64 ppmBytes = 0;      // input bytes coded in PPM blocks (matches and runs included)
  u64 lzBytes = 0;       // input bytes coded in LZ blocks
  u64 matchBytes = 0;    // bytes of escape code 4
  u64 runBytes = 0;      // bytes of escape code 5
  u32 ppmBlocks = 0;     // block headers written
  u32 lzSegments = 0;
};

// The value of the command line's --ppm[=ORDER[:MB]] ("" for the defaults, "8", "8:64");
// false for anything else, or an order outside 2..64 or memory outside 1..256 MB.
[[nodiscard]] bool ParsePpmOption(std::string_view value, PpmOptions& options);

// The header's order code (0..31) for an order, and the order it stands for.
u32 PpmOrderCode(int order);
int PpmOrderOfCode(u32 code);

class PpmBlockEncoder {
 public:
  PpmBlockEncoder(LzEncoder& lz, PpmOptions options);

  void beginFile(bool solid);
  // Appends the packed form of a whole file to `out`.
  void compress(const u8* data, size_t size, std::vector<u8>& out);

  const PpmStats& stats() const { return stats_; }
  int order() const { return order_; }

 private:
  // Codes data[from, to) into the open block's coded bytes (pending_).
  void codeSegment(const u8* data, size_t from, size_t to);
  void codeByte(u32 symbol) { EncodePpmByte(model_, coder_, symbol); }
  void openBlock(std::vector<u8>& out);
  void closeBlock(std::vector<u8>& out, u32 code);
  size_t lzTrialSize(const u8* data, size_t from, size_t to);
  u32 pickEscape(const u8* data, size_t size) const;
  size_t longestMatch(const u8* data, size_t pos, size_t size, u32* distance);

  LzEncoder& lz_;
  PpmOptions options_;
  int order_;
  u32 orderCode_;
  PpmModel model_;
  PpmModel saved_;
  DynArray<u8> pending_;  // coded bytes of the open PPM block
  RangeEncoder coder_{pending_};
  bool solid_ = false;
  bool modelLive_ = false;  // the decoder holds this model (started in this file or before)
  bool blockOpen_ = false;  // a PPM block is open: the decoder is in PPM mode
  bool resetDue_ = false;   // the next header starts a new model
  bool headerReset_ = false;   // the open block's header: reset bit and memory byte
  bool headerEscape_ = false;  // the open block's header: new escape byte
  u32 escape_ = 2;          // the decoder's escape byte
  std::vector<u32> hashHeads_;  // long-match finder: last position + 1 of each hash
  LzEncoder trial_;
  std::vector<u8> trialOut_;
  PpmStats stats_;
};
