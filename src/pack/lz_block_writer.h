// LzBlockWriter: turns tokens into the coded stream of one file. It mirrors the decoder's
// state across symbols, blocks and solid files (recent distances, last match, the previous
// table set, the low-distance repeat, whether the decoder holds valid tables), groups the
// tokens into blocks with their own Huffman tables where a new table set pays, and writes
// the block ends: symbol 256 with new tables, or with the end-of-file code.
//
// Seams for the other block and record kinds: a Token of kind kFilterRecord emits symbol 257
// and the record bits queued with queueFilterRecord; beginForeignBlock/endForeignBlock hand
// the bit writer to another block coder (PPM) between two LZ blocks.
#pragma once
#include <vector>

#include "base/types.h"
#include "pack/bit_writer.h"
#include "pack/lz_format.h"
#include "pack/lz_state.h"
#include "pack/lz_stats.h"
#include "pack/lz_token.h"

class LzBlockWriter {
 public:
  LzBlockWriter();

  // Starts the packed data of one file in `out`. Without `solid` all state starts afresh,
  // as the decoder's reset does.
  void beginFile(std::vector<u8>& out, bool solid);
  // Codes a run of tokens. The last block stays open, so the next call or file may continue
  // with its tables.
  void addTokens(const Token* tokens, size_t count);
  // Ends the file with the end-of-file code; `newTablesNext` tells the decoder that the next
  // solid file begins with its own tables. Flushes to a byte boundary.
  void endFile(bool newTablesNext);

  // Raw bits of a filter record, referenced by a kFilterRecord token's distance field.
  u32 queueFilterRecord(const u32* values, const u8* bitCounts, size_t n);
  // Ends the open LZ block with symbol 256 and a new-table bit and returns the byte-aligned
  // writer; the foreign block must end so that the decoder reads LZ tables next.
  BitWriter& beginForeignBlock();
  void endForeignBlock();
  // The foreign block ended the file with its own end code; the decoder holds no tables.
  void endFileInForeignBlock();

  const LzCoderState& state() const { return state_; }
  LzStats& stats() { return stats_; }
  const LzStats& stats() const { return stats_; }
  // Main-table code lengths of the open block (0 when the decoder holds no tables).
  const u8* openMainLengths() const { return tablesOpen_ ? lengths_ : nullptr; }

 private:
  struct SymOp {
    u16 symbol;
    u8 table;  // kMain, kDist, kLow, kRepLen, kRaw, kNone
    u8 extraBits;
    u32 extra;
  };
  enum : u8 { kMain, kDist, kLow, kRepLen, kRaw, kNone };

  void symbolize(const Token* tokens, size_t count);
  void applyLowDistanceRepeats(size_t first, size_t last, bool allowed);
  void countOps(size_t first, size_t last, u32* counts) const;
  void buildLengths(const u32* counts, u8* lengths) const;
  u64 dataBits(const u32* counts, const u8* lengths) const;
  void emitTables(const u8* lengths);
  void emitOps(size_t first, size_t last);
  void emitBlockSwitch();

  std::vector<u8> scratch_;  // bit target outside a file
  BitWriter bits_;
  LzCoderState state_;
  u8 previousLengths_[lz::kTableSetSize];
  u8 lengths_[lz::kTableSetSize];  // the open block's table set
  u16 codes_[lz::kTableSetSize];
  bool tablesOpen_ = false;  // the decoder holds tables and decodes symbols with them
  u32 lastLowDistance_ = 0;
  std::vector<SymOp> ops_;
  std::vector<size_t> segmentStarts_;
  std::vector<std::vector<SymOp>> filterRecords_;
  LzStats stats_;
};
