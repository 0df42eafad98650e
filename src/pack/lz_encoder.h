// LzEncoder: the method-29 LZ compressor of the packer, level 1 (fast) to 5 (best). One
// encoder serves a whole archive; in a solid archive each file continues the window, the
// tables and the distance history of the previous one, exactly as the decoder does.
//
//   LzEncoder enc(level);
//   enc.beginFile(solid);
//   enc.compress(data, size, packed);   // or feed(...) repeatedly, then endFile(packed)
//
// The header's method byte is methodByte() ('0' + level). The filter and PPM coders attach
// through blockWriter() (filter-record tokens, foreign blocks).
#pragma once
#include <memory>
#include <vector>

#include "base/types.h"
#include "pack/lz_block_writer.h"
#include "pack/lz_parser.h"
#include "pack/lz_stats.h"
#include "pack/match_finder.h"

class LzEncoder {
 public:
  static constexpr int kDefaultLevel = 3;
  explicit LzEncoder(int level = kDefaultLevel);

  int level() const { return level_; }
  u8 methodByte() const { return MethodByte(level_); }
  static u8 MethodByte(int level) { return u8('0' + (level < 1 ? 1 : level > 5 ? 5 : level)); }

  // Starts a file; without `solid` nothing of earlier files is referenced.
  void beginFile(bool solid);
  // Optional: the first bytes of the file that will follow in a solid stream. With it the
  // end-of-file code can tell the decoder to expect fresh tables when the old ones would fit
  // the next file badly.
  void setNextFileHint(const u8* data, size_t size);
  // Appends the packed form of `data` to `out`; the same `out` for every call of one file.
  void feed(const u8* data, size_t size, std::vector<u8>& out);
  void endFile(std::vector<u8>& out);
  // feed + endFile.
  void compress(const u8* data, size_t size, std::vector<u8>& out) {
    feed(data, size, out);
    endFile(out);
  }

  // Blocks of another coder (PPM) inside a file. beginForeignBlock returns the byte-aligned
  // bit writer of `out` (after a block end with new tables when an LZ block was open); after
  // endForeignBlock the next LZ data starts with tables. `skip` shows the match finder bytes
  // that reached the decoder's window through the other coder, so later matches may use them.
  BitWriter& beginForeignBlock(std::vector<u8>& out);
  void endForeignBlock() { writer_.endForeignBlock(); }
  void skip(const u8* data, size_t size);
  // Ends a file whose last block was foreign and wrote its own end-of-file code.
  void endFileInForeignBlock(std::vector<u8>& out);

  const LzStats& stats() const { return writer_.stats(); }
  LzBlockWriter& blockWriter() { return writer_; }
  MatchFinder& matchFinder() { return finder_; }

 private:
  void startIfNeeded(std::vector<u8>& out);
  bool wantNewTablesNext() const;

  int level_;
  MatchFinder finder_;
  LzParser parser_;
  LzBlockWriter writer_;
  std::vector<Token> tokens_;
  std::vector<u8> hint_;
  bool solid_ = false;
  bool started_ = false;
  size_t outStart_ = 0;
};
