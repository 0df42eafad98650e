// Block planning: the tokens of a call are symbolized once, cut into segments of a fixed
// token count, and segments are merged greedily from left to right while one table set for
// both costs fewer bits than a block switch plus a second table set. The first segment may
// also continue the open block of the previous call or file when its tables cover it.
#include "pack/lz_block_writer.h"

#include <cstring>

#include "pack/code_table_writer.h"
#include "pack/huffman_encoder.h"

namespace {
constexpr size_t kSegmentTokens = 8192;
constexpr int kOffset[4] = {0, lz::kMainSymbols, lz::kMainSymbols + lz::kDistanceSymbols,
                            lz::kMainSymbols + lz::kDistanceSymbols + lz::kLowDistanceSymbols};
constexpr int kSize[4] = {lz::kMainSymbols, lz::kDistanceSymbols, lz::kLowDistanceSymbols,
                          lz::kRepeatLengthSymbols};
constexpr int N = lz::kTableSetSize;
}  // namespace

LzBlockWriter::LzBlockWriter() : bits_(scratch_) {
  std::memset(previousLengths_, 0, sizeof previousLengths_);
  std::memset(lengths_, 0, sizeof lengths_);
}

void LzBlockWriter::beginFile(std::vector<u8>& out, bool solid) {
  bits_ = BitWriter(out);
  if (!solid) {
    state_ = LzCoderState{};
    std::memset(previousLengths_, 0, sizeof previousLengths_);
    tablesOpen_ = false;
    lastLowDistance_ = 0;  // only read after a table set, which clears it anyway
  }
}

u32 LzBlockWriter::queueFilterRecord(const u32* values, const u8* bitCounts, size_t n) {
  std::vector<SymOp> rec;
  for (size_t i = 0; i < n; i++) rec.push_back({0, kRaw, bitCounts[i], values[i]});
  filterRecords_.push_back(std::move(rec));
  return u32(filterRecords_.size() - 1);
}

void LzBlockWriter::symbolize(const Token* tokens, size_t count) {
  const lz::FormatTables& t = lz::Tables();
  ops_.clear();
  segmentStarts_.clear();
  for (size_t i = 0; i < count; i++) {
    if (i % kSegmentTokens == 0) segmentStarts_.push_back(ops_.size());
    const Token& tk = tokens[i];
    if (tk.kind == Token::kLiteral) {
      ops_.push_back({tk.literal, kMain, 0, 0});
      stats_.literals++;
      continue;
    }
    if (tk.kind == Token::kFilterRecord) {
      ops_.push_back({u16(lz::kSymFilter), kMain, 0, 0});
      for (const SymOp& op : filterRecords_[tk.distance]) ops_.push_back(op);
      stats_.filterRecords++;
      continue;
    }
    u32 len = tk.length, dist = tk.distance;
    MatchCode code = state_.classify(len, dist);
    stats_.matchedBytes += len;
    switch (code.kind) {
      case MatchKind::LastMatch:
        ops_.push_back({u16(lz::kSymLastMatch), kMain, 0, 0});
        stats_.lastMatches++;
        break;
      case MatchKind::Repeat: {
        u32 lc = len - 2, slot = lz::LengthSlot(lc);
        ops_.push_back({u16(lz::kSymRepeat0 + code.repeatIndex), kMain, 0, 0});
        ops_.push_back({u16(slot), kRepLen, t.lengthExtraBits[slot], lc - t.lengthBase[slot]});
        stats_.repeatMatches[code.repeatIndex]++;
        break;
      }
      case MatchKind::Short: {
        u32 slot = t.shortSlotOf[dist - 1];
        ops_.push_back({u16(lz::kSymShortMatch0 + slot), kMain, t.shortExtraBits[slot],
                        dist - 1 - t.shortBase[slot]});
        stats_.shortMatches++;
        break;
      }
      case MatchKind::Long: {
        u32 bonus = lz::LengthBonus(dist);
        u32 lc = len - 3 - bonus, lslot = lz::LengthSlot(lc);
        ops_.push_back({u16(lz::kSymLongMatch0 + lslot), kMain, t.lengthExtraBits[lslot],
                        lc - t.lengthBase[lslot]});
        u32 dslot = lz::DistanceSlot(dist), n = t.distanceExtraBits[dslot];
        u32 v = dist - 1 - t.distanceBase[dslot];
        if (dslot <= 9) {
          ops_.push_back({u16(dslot), kDist, u8(n), v});
        } else {
          ops_.push_back({u16(dslot), kDist, u8(n - 4), v >> 4});
          ops_.push_back({u16(v & 15), kLow, 0, 0});
        }
        stats_.longMatches++;
        if (bonus) stats_.longMatchBonus++;
        break;
      }
      default:
        // The parser hands over only codable matches (it classifies with the same state);
        // anything else is a fault in the encoder, and writing on would corrupt the archive.
        __builtin_trap();
    }
    state_.apply(code, len, dist);
  }
}

// Symbol 16 of the low-distance table stands for LastLowDistance in this and the next 15
// low-distance slots. Runs are only formed inside [first, last) so that the repeat count is
// back to zero at every point where the decoder may read new tables.
void LzBlockWriter::applyLowDistanceRepeats(size_t first, size_t last, bool allowed) {
  std::vector<size_t> lows;
  for (size_t i = first; i < last; i++)
    if (ops_[i].table == kLow) lows.push_back(i);
  size_t j = 0;
  while (j < lows.size()) {
    u32 v = ops_[lows[j]].symbol;
    if (allowed && v == lastLowDistance_ && j + 16 <= lows.size()) {
      size_t k = 1;
      while (k < 16 && ops_[lows[j + k]].symbol == v) k++;
      if (k == 16) {
        ops_[lows[j]].symbol = u16(lz::kSymLowDistanceRepeat);
        for (k = 1; k < 16; k++) ops_[lows[j + k]].table = kNone;
        stats_.lowDistanceRepeats++;
        j += 16;
        continue;
      }
    }
    lastLowDistance_ = v;
    stats_.lowDistanceCodes++;
    j++;
  }
}

void LzBlockWriter::countOps(size_t first, size_t last, u32* counts) const {
  for (size_t i = first; i < last; i++) {
    const SymOp& op = ops_[i];
    if (op.table < kRaw) counts[kOffset[op.table] + op.symbol]++;
  }
}

void LzBlockWriter::buildLengths(const u32* counts, u8* lengths) const {
  for (int t = 0; t < 4; t++)
    BuildCodeLengths(counts + kOffset[t], kSize[t], lz::kMaxCodeLength, lengths + kOffset[t]);
}

u64 LzBlockWriter::dataBits(const u32* counts, const u8* lengths) const {
  return CodedBits(counts, lengths, N);
}

void LzBlockWriter::emitBlockSwitch() {
  bits_.put(codes_[lz::kSymBlockEnd], lengths_[lz::kSymBlockEnd]);
  bits_.put(1, 1);  // new tables, not the end of the file
  stats_.tablesInsideFile++;
}

void LzBlockWriter::emitTables(const u8* lengths) {
  if (tablesOpen_) emitBlockSwitch();
  bool delta = false;
  stats_.tableSetBits += WriteCodeTables(bits_, lengths, previousLengths_, &delta);
  stats_.tableSets++;
  if (delta) stats_.deltaTableSets++;
  std::memcpy(previousLengths_, lengths, N);
  std::memcpy(lengths_, lengths, N);
  for (int t = 0; t < 4; t++) AssignCodes(lengths_ + kOffset[t], kSize[t], codes_ + kOffset[t]);
  tablesOpen_ = true;
  lastLowDistance_ = 0;
}

void LzBlockWriter::emitOps(size_t first, size_t last) {
  for (size_t i = first; i < last; i++) {
    const SymOp& op = ops_[i];
    if (op.table < kRaw) {
      int s = kOffset[op.table] + op.symbol;
      bits_.put(codes_[s], lengths_[s]);
    } else if (op.table == kNone) {
      continue;
    }
    if (op.extraBits) bits_.putLong(op.extra, op.extraBits);
  }
}

void LzBlockWriter::addTokens(const Token* tokens, size_t count) {
  if (!count) return;
  symbolize(tokens, count);
  size_t segs = segmentStarts_.size();
  auto segEnd = [&](size_t s) { return s + 1 < segs ? segmentStarts_[s + 1] : ops_.size(); };

  // Plan: a list of blocks [opStart, opEnd) with a flag "continues the open tables".
  struct Block {
    size_t first, last;
    bool continues;
  };
  std::vector<Block> blocks;
  std::vector<u32> acc(N), seg(N), merged(N);
  u8 accLen[N], segLen[N], mergedLen[N];
  u64 accBits = 0;
  const u8* prevForAcc = previousLengths_;
  u8 prevCopy[N];
  bool accOpen = false;  // an accumulating new-table block exists
  bool continuing = tablesOpen_;
  u32 switchBits = tablesOpen_ ? u32(lengths_[lz::kSymBlockEnd]) + 1 + 4 : 0;

  for (size_t s = 0; s < segs; s++) {
    std::fill(seg.begin(), seg.end(), 0);
    countOps(segmentStarts_[s], segEnd(s), seg.data());
    seg[lz::kSymBlockEnd]++;
    if (continuing) {
      // Either extend the open tables or switch to new ones for this segment.
      u64 keep = dataBits(seg.data(), lengths_);
      buildLengths(seg.data(), segLen);
      u64 fresh = switchBits + EstimateTableBits(segLen, previousLengths_) +
                  dataBits(seg.data(), segLen);
      if (keep <= fresh) {
        if (!blocks.empty() && blocks.back().continues)
          blocks.back().last = segEnd(s);
        else
          blocks.push_back({segmentStarts_[s], segEnd(s), true});
        continue;
      }
      continuing = false;
    }
    if (!accOpen) {
      acc = seg;
      buildLengths(acc.data(), accLen);
      prevForAcc = blocks.empty() || blocks.back().continues ? previousLengths_ : prevCopy;
      accBits = EstimateTableBits(accLen, prevForAcc) + dataBits(acc.data(), accLen);
      blocks.push_back({segmentStarts_[s], segEnd(s), false});
      accOpen = true;
      continue;
    }
    for (int i = 0; i < N; i++) merged[i] = acc[i] + seg[i];
    merged[lz::kSymBlockEnd]--;
    buildLengths(merged.data(), mergedLen);
    u64 mergedBits = EstimateTableBits(mergedLen, prevForAcc) + dataBits(merged.data(), mergedLen);
    buildLengths(seg.data(), segLen);
    u64 sepBits = accBits + u64(accLen[lz::kSymBlockEnd]) + 1 + 4 +
                  EstimateTableBits(segLen, accLen) + dataBits(seg.data(), segLen);
    if (mergedBits <= sepBits) {
      acc = merged;
      std::memcpy(accLen, mergedLen, N);
      accBits = mergedBits;
      blocks.back().last = segEnd(s);
    } else {
      std::memcpy(prevCopy, accLen, N);
      prevForAcc = prevCopy;
      acc = seg;
      std::memcpy(accLen, segLen, N);
      accBits = EstimateTableBits(segLen, prevForAcc) + dataBits(seg.data(), segLen);
      blocks.push_back({segmentStarts_[s], segEnd(s), false});
    }
  }

  for (const Block& b : blocks) {
    if (b.continues) {
      applyLowDistanceRepeats(b.first, b.last,
                              lengths_[kOffset[kLow] + lz::kSymLowDistanceRepeat] != 0);
      emitOps(b.first, b.last);
      continue;
    }
    lastLowDistance_ = 0;  // the decoder clears it when it reads the tables
    applyLowDistanceRepeats(b.first, b.last, true);
    std::fill(acc.begin(), acc.end(), 0);
    countOps(b.first, b.last, acc.data());
    acc[lz::kSymBlockEnd]++;
    u8 len[N];
    buildLengths(acc.data(), len);
    emitTables(len);
    emitOps(b.first, b.last);
  }
}

BitWriter& LzBlockWriter::beginForeignBlock() {
  if (tablesOpen_) emitBlockSwitch();
  tablesOpen_ = false;
  bits_.alignToByte();
  return bits_;
}

void LzBlockWriter::endForeignBlock() { tablesOpen_ = false; }

void LzBlockWriter::endFileInForeignBlock() {
  tablesOpen_ = false;
  bits_ = BitWriter(scratch_);
}

void LzBlockWriter::endFile(bool newTablesNext) {
  if (!tablesOpen_) {
    // Nothing coded in this file and the decoder expects tables: a set with only symbol 256.
    u8 len[N] = {};
    len[lz::kSymBlockEnd] = 1;
    emitTables(len);
  }
  bits_.put(codes_[lz::kSymBlockEnd], lengths_[lz::kSymBlockEnd]);
  bits_.put(newTablesNext ? 1 : 0, 2);  // 0 then the new-tables bit
  if (newTablesNext) stats_.endNewTables++; else stats_.endKeepTables++;
  tablesOpen_ = !newTablesNext;
  bits_.alignToByte();
  bits_ = BitWriter(scratch_);
}
