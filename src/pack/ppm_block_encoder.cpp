#include "pack/ppm_block_encoder.h"

#include <algorithm>
#include <cstring>

namespace {

// A run of the previous byte this long or longer becomes escape code 5 (4..259 bytes).
constexpr size_t kMinRun = 64;
constexpr size_t kMaxRun = 259;
// A repeat this long or longer becomes escape code 4 (32..287 bytes). Copied bytes bypass
// the model, so short repeats that the model predicts well are cheaper as literals.
constexpr size_t kMinMatch = 64;
constexpr size_t kMaxMatch = 287;
// Code 4 reaches 2^24 + 1 back; the decoder's window is the tighter limit.
constexpr size_t kMaxMatchDistance = (1u << 22) - 300;
constexpr size_t kHashBytes = 16;
constexpr u32 kHashBits = 20;

u32 HashAt(const u8* p) {
  u64 a, b;
  std::memcpy(&a, p, 8);
  std::memcpy(&b, p + 8, 8);
  return u32(((a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full)) >> (64 - kHashBits));
}

}  // namespace

bool ParsePpmOption(std::string_view value, PpmOptions& options) {
  auto number = [](std::string_view text, u32& out) {
    if (text.empty() || text.size() > 3) return false;
    out = 0;
    for (char c : text) {
      if (c < '0' || c > '9') return false;
      out = out * 10 + u32(c - '0');
    }
    return true;
  };
  PpmOptions parsed = options;
  if (!value.empty()) {
    size_t colon = value.find(':');
    u32 order = 0, mb = 0;
    if (!number(value.substr(0, colon), order) || order < 2 || order > 64) return false;
    parsed.order = int(order);
    if (colon != std::string_view::npos) {
      if (!number(value.substr(colon + 1), mb) || mb < 1 || mb > 256) return false;
      parsed.memoryMb = mb;
    }
  }
  options = parsed;
  return true;
}

u32 PpmOrderCode(int order) {
  order = std::clamp(order, PpmModel::kMinOrder, PpmModel::kMaxOrder);
  if (order <= 16) return u32(order - 1);
  return u32(16 + (order - 19) / 3);
}

int PpmOrderOfCode(u32 code) {
  int order = int(code & 31) + 1;
  return order > 16 ? 16 + 3 * (order - 16) : order;
}

PpmBlockEncoder::PpmBlockEncoder(LzEncoder& lz, PpmOptions options)
    : lz_(lz), options_(options), trial_(lz.level()) {
  options_.memoryMb = std::clamp<u32>(options_.memoryMb, 1, 256);
  if (options_.segmentSize == 0) options_.segmentSize = size_t(1) << 20;
  orderCode_ = PpmOrderCode(options_.order);
  order_ = PpmOrderOfCode(orderCode_);
  if (order_ < PpmModel::kMinOrder) {  // 16 + 3 * (order - 16) never gives 17 or 18
    orderCode_ = 1;
    order_ = 2;
  }
}

void PpmBlockEncoder::beginFile(bool solid) {
  solid_ = solid;
  lz_.beginFile(solid);
  if (!solid) {
    // The decoder's non-solid reset puts the escape byte back to 2; a new model keeps the
    // file independent of the ones before it.
    escape_ = 2;
    resetDue_ = true;
  }
}

u32 PpmBlockEncoder::pickEscape(const u8* data, size_t size) const {
  u64 count[256] = {};
  for (size_t i = 0; i < size; i++) count[data[i]]++;
  u32 best = escape_;
  for (u32 b = 0; b < 256; b++)
    if (count[b] < count[best]) best = b;
  return best;
}

size_t PpmBlockEncoder::longestMatch(const u8* data, size_t pos, size_t end, u32* distance) {
  if (pos + kHashBytes > end) return 0;
  u32& head = hashHeads_[HashAt(data + pos)];
  size_t candidate = head;
  head = u32(pos + 1);
  if (candidate == 0) return 0;
  size_t from = candidate - 1;
  size_t d = pos - from;
  if (d < 2 || d > kMaxMatchDistance) return 0;
  size_t limit = std::min(kMaxMatch, end - pos);
  size_t n = 0;
  while (n < limit && data[from + n] == data[pos + n]) n++;
  *distance = u32(d);
  return n;
}

void PpmBlockEncoder::codeSegment(const u8* data, size_t from, size_t to) {
  auto insert = [&](size_t a, size_t b) {
    for (size_t p = a; p < b && p + kHashBytes <= to; p++) hashHeads_[HashAt(data + p)] = u32(p + 1);
  };
  size_t i = from;
  while (i < to) {
    if (i > 0) {
      size_t limit = std::min(kMaxRun, to - i), r = 0;
      while (r < limit && data[i + r] == data[i - 1]) r++;
      if (r >= kMinRun) {
        codeByte(escape_);
        codeByte(5);
        codeByte(u32(r - 4));
        insert(i, i + r);
        stats_.runBytes += r;
        i += r;
        continue;
      }
    }
    u32 distance = 0;
    size_t length = longestMatch(data, i, to, &distance);
    if (length >= kMinMatch) {
      u32 d = distance - 2;
      codeByte(escape_);
      codeByte(4);
      codeByte((d >> 16) & 0xFF);
      codeByte((d >> 8) & 0xFF);
      codeByte(d & 0xFF);
      codeByte(u32(length - 32));
      insert(i + 1, i + length);
      stats_.matchBytes += length;
      i += length;
      continue;
    }
    u32 b = data[i++];
    codeByte(b);
    if (b == escape_) codeByte(1);  // any code but 0, 2..5 stands for the byte itself
  }
}

void PpmBlockEncoder::openBlock(std::vector<u8>& out) {
  BitWriter& bits = lz_.beginForeignBlock(out);
  u32 flags = 0x80 | orderCode_;
  if (headerEscape_) flags |= 0x40;
  if (headerReset_) flags |= 0x20;
  bits.put(flags, 8);
  if (headerReset_) bits.put(options_.memoryMb - 1, 8);
  if (headerEscape_) bits.put(escape_, 8);
  stats_.ppmBlocks++;
}

void PpmBlockEncoder::closeBlock(std::vector<u8>& out, u32 code) {
  codeByte(escape_);
  codeByte(code);
  coder_.Flush();
  // The bit writer stands at a byte boundary: the header was written in whole bytes.
  out.insert(out.end(), pending_.begin(), pending_.end());
  pending_.clear();
  blockOpen_ = false;
}

size_t PpmBlockEncoder::lzTrialSize(const u8* data, size_t from, size_t to) {
  size_t history = std::min(from, options_.segmentSize);
  trialOut_.clear();
  trial_.beginFile(false);
  if (history) trial_.compress(data + from - history, history, trialOut_);
  trialOut_.clear();
  trial_.beginFile(true);
  trial_.compress(data + from, to - from, trialOut_);
  return trialOut_.size();
}

void PpmBlockEncoder::compress(const u8* data, size_t size, std::vector<u8>& out) {
  hashHeads_.assign(size_t(1) << kHashBits, 0);
  const u32 fileEscape = pickEscape(data, size);

  for (size_t from = 0; from < size; from += options_.segmentSize) {
    const size_t to = std::min(size, from + options_.segmentSize);
    const bool trial = options_.allowLz;
    size_t lzSize = trial ? lzTrialSize(data, from, to) : 0;

    // Code the segment with PPM; with a trial, keep what is needed to take it back.
    const bool wasOpen = blockOpen_, wasLive = modelLive_, wasReset = resetDue_;
    const u32 wasEscape = escape_;
    const size_t pendingBefore = pending_.size();
    const RangeEncoder::Position coderBefore = coder_.position();
    if (trial && modelLive_) saved_.CopyFrom(model_);
    if (!blockOpen_) {
      headerReset_ = resetDue_ || !modelLive_;
      headerEscape_ = fileEscape != escape_;
      escape_ = fileEscape;
      if (headerReset_) model_.StartModel(options_.memoryMb << 20, order_);
      modelLive_ = true;
      resetDue_ = false;
      coder_.Init();
      blockOpen_ = true;
    }
    const PpmStats statsBefore = stats_;
    codeSegment(data, from, to);
    size_t ppmSize = pending_.size() - pendingBefore + (wasOpen ? 0 : 3);

    if (trial && lzSize * 100 < ppmSize * 98) {
      // LZ codes this segment clearly smaller: take the PPM coding back.
      stats_ = statsBefore;
      if (wasLive) model_.CopyFrom(saved_);
      modelLive_ = wasLive;
      resetDue_ = wasReset;
      escape_ = wasEscape;
      coder_.restore(coderBefore);
      pending_.resize(pendingBefore);
      blockOpen_ = wasOpen;
      if (blockOpen_) {
        closeBlock(out, 0);  // the decoder reads LZ tables next
        lz_.endForeignBlock();
      }
      lz_.feed(data + from, to - from, out);
      stats_.lzBytes += to - from;
      stats_.lzSegments++;
      continue;
    }
    if (!wasOpen) {
      // The header goes out now; the coded bytes follow when the block closes.
      openBlock(out);
    }
    lz_.skip(data + from, to - from);
    stats_.ppmBytes += to - from;
  }

  if (blockOpen_) {
    closeBlock(out, 2);
    lz_.endFileInForeignBlock(out);
  } else {
    lz_.endFile(out);
  }
}
