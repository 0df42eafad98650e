// Chunking of the input into the match finder, parsing, and the end-of-file decision.
#include "pack/lz_encoder.h"

#include <algorithm>
#include <cmath>

namespace {
int ClampLevel(int level) { return std::clamp(level, 1, 5); }
}  // namespace

LzEncoder::LzEncoder(int level)
    : level_(ClampLevel(level)),
      finder_(ParamsForLevel(level_).finder, ParamsForLevel(level_).hashBits,
              ParamsForLevel(level_).depth, ParamsForLevel(level_).niceLength),
      parser_(ParamsForLevel(level_)) {}

void LzEncoder::beginFile(bool solid) {
  solid_ = solid;
  started_ = false;
  hint_.clear();
  if (!solid) finder_.resetHistory();
}

void LzEncoder::setNextFileHint(const u8* data, size_t size) {
  hint_.assign(data, data + std::min<size_t>(size, 65536));
}

void LzEncoder::startIfNeeded(std::vector<u8>& out) {
  if (started_) return;
  started_ = true;
  outStart_ = out.size();
  writer_.beginFile(out, solid_);
}

void LzEncoder::feed(const u8* data, size_t size, std::vector<u8>& out) {
  startIfNeeded(out);
  writer_.stats().inputBytes += size;
  while (size) {
    u32 n = u32(std::min<size_t>(size, MatchFinder::kChunkSize));
    finder_.append(data, n);
    u32 from = finder_.end() - n;  // after the append, which may move all positions
    tokens_.clear();
    parser_.parse(finder_, from, finder_.end(), writer_.state(), tokens_);
    writer_.addTokens(tokens_.data(), tokens_.size());
    data += n;
    size -= n;
  }
}

// Keeping the tables is nearly free even when the next file then switches (symbol 256 and
// one bit), while announcing new ones forces a table set at its start. So new tables are
// announced only when the next file will surely switch: a byte of its start has no code in
// the open main table, or its bytes would cost far more than with a table of their own.
bool LzEncoder::wantNewTablesNext() const {
  const u8* lengths = writer_.openMainLengths();
  if (hint_.empty() || !lengths) return false;
  u32 hist[256] = {};
  for (u8 b : hint_) hist[b]++;
  double keep = 0, fresh = 0;
  for (int i = 0; i < 256; i++) {
    if (!hist[i]) continue;
    if (!lengths[i]) return true;
    keep += double(hist[i]) * lengths[i];
    fresh += double(hist[i]) * std::log2(double(hint_.size()) / hist[i]);
  }
  return keep > 1.3 * fresh + 4000;
}

void LzEncoder::endFile(std::vector<u8>& out) {
  startIfNeeded(out);
  writer_.endFile(wantNewTablesNext());
  writer_.stats().outputBytes += out.size() - outStart_;
  hint_.clear();
  started_ = false;
}

BitWriter& LzEncoder::beginForeignBlock(std::vector<u8>& out) {
  startIfNeeded(out);
  return writer_.beginForeignBlock();
}

void LzEncoder::skip(const u8* data, size_t size) {
  writer_.stats().inputBytes += size;
  while (size) {
    u32 n = u32(std::min<size_t>(size, MatchFinder::kChunkSize));
    u32 from = finder_.end();
    finder_.append(data, n);
    for (u32 pos = from; pos < finder_.end(); pos++) finder_.insert(pos);
    data += n;
    size -= n;
  }
}

void LzEncoder::endFileInForeignBlock(std::vector<u8>& out) {
  startIfNeeded(out);
  writer_.endFileInForeignBlock();
  writer_.stats().outputBytes += out.size() - outStart_;
  hint_.clear();
  started_ = false;
}
