// Filter planning, the forward transforms, and filter records in the LZ stream.
#include "pack/filter_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "base/byte_order.h"
#include "pack/filter_record.h"
#include "pack/standard_filter_programs.h"
#include "unpack/audio_predictor.h"
#include "unpack/filter_vm.h"
#include "unpack/standard_filters.h"

namespace {

// Maps the names used by ParseFilterOption and FilterName to filter kinds, one entry per kind.
struct NamedKind {
  const char* name;
  u32 kind;
};
constexpr NamedKind kNames[] = {
    {"x86", kFilterX86Call},  {"x86jump", kFilterX86CallJump}, {"ia64", kFilterIa64Branch},
    {"delta", kFilterDelta},  {"rgb", kFilterRgbImage},        {"audio", kFilterAudio},
    {"upper", kFilterUpperCase},
};

// Block limits: in-place filters below the global area, the others below half of it (their
// result follows the block). Kept a little under, and x86 blocks smaller so that output is
// not held back for long.
constexpr u32 kX86Block = 0x20000;
constexpr u32 kHalfBlock = 0x1D000;

// Example: a Delta block may reach 0x1D000 bytes, an UpperCase source block only half that,
// 0xE800, because its escaped form can double.
u32 BlockLimit(u32 kind) {
  if (kind == kFilterX86Call || kind == kFilterX86CallJump || kind == kFilterIa64Branch)
    return kX86Block;
  // UpperCase's encoded block may be twice the size of its source.
  return kind == kFilterUpperCase ? kHalfBlock / 2 : kHalfBlock;
}

// Cuts [from, to) into consecutive blocks of at most the limit; a piece shorter than 16 bytes
// (only the last can be) gets no segment and goes to LZ unfiltered.
void Split(u32 kind, size_t from, size_t to, u32 channels, u32 extra,
           std::vector<FilterSegment>& out) {
  // Blocks of a multi-channel filter keep whole frames together.
  u32 limit = BlockLimit(kind);
  // Example: 3 channels turn the 118784-byte limit into 118782, a multiple of 3; for RgbImage the
  // row size is passed here, so blocks hold whole rows.
  if (kind == kFilterDelta || kind == kFilterAudio || kind == kFilterRgbImage)
    limit -= limit % (channels ? channels : 1);
  while (from < to) {
    size_t n = std::min<size_t>(limit, to - from);
    if (n >= 16) out.push_back({kind, from, n, channels, extra});
    from += n;
  }
}

// Code that calls near: E8h followed by a small signed displacement.
bool LooksLikeX86(const u8* p, size_t n) {
  if (n < 4096) return false;
  size_t calls = 0;
  for (size_t i = 0; i + 5 <= n; i++) {
    if (p[i] != 0xE8) continue;
    u8 top = p[i + 4];
    // A top displacement byte of 00h or FFh means a target less than 16 MiB forward or back.
    // Example: a 1 MiB sample needs at least 5243 such calls.
    if (top == 0x00 || top == 0xFF) calls++;
  }
  return calls * 200 > n;  // more than one plausible call per 200 bytes
}

// Code ranges of a PE or ELF file (x86 or x86-64), or nothing.
bool ExecutableCodeRanges(const u8* d, size_t n, std::vector<std::pair<size_t, size_t>>& out) {
  // True when [off, off + len) lies within the buffer, written so that off + len cannot overflow.
  auto in = [n](size_t off, size_t len) { return off <= n && len <= n - off; };
  if (n > 0x40 && d[0] == 'M' && d[1] == 'Z') {
    // The PE header offset is read at 3Ch; 24 bytes from it must fit and begin with the PE
    // signature.
    u32 pe = LoadLe32(d + 0x3C);
    if (!in(pe, 24) || std::memcmp(d + pe, "PE\0\0", 4) != 0) return false;
    u16 machine = LoadLe16(d + pe + 4);
    // Only the i386 and AMD64 machine types are accepted.
    if (machine != 0x14C && machine != 0x8664) return false;
    u32 sections = LoadLe16(d + pe + 6);
    // Section headers follow the 24-byte file header plus the optional header, whose size is read
    // at offset 20; each header is 40 bytes.
    u32 table = pe + 24 + LoadLe16(d + pe + 20);
    for (u32 s = 0; s < sections && in(table + 40 * s, 40); s++) {
      const u8* h = d + table + 40 * s;
      u32 size = LoadLe32(h + 16), offset = LoadLe32(h + 20), flags = LoadLe32(h + 36);
      // Only sections with the code flag whose raw bytes lie wholly in the buffer count; ranges
      // keep section-table order.
      if ((flags & 0x20) && in(offset, size)) out.push_back({offset, offset + size});
    }
    return !out.empty();
  }
  // Byte 5 equal to 1 requires little-endian data; byte 4 equal to 2 selects the 64-bit field
  // offsets; machines 3 and 62 are x86 and x86-64.
  if (n > 0x40 && std::memcmp(d, "\x7F" "ELF", 4) == 0 && d[5] == 1) {
    bool is64 = d[4] == 2;
    u16 machine = LoadLe16(d + 18);
    if (machine != 3 && machine != 62) return false;
    u64 shoff = is64 ? LoadLe64(d + 0x28) : LoadLe32(d + 0x20);
    u32 shentsize = LoadLe16(d + (is64 ? 0x3A : 0x2E));
    u32 shnum = LoadLe16(d + (is64 ? 0x3C : 0x30));
    for (u32 s = 0; s < shnum; s++) {
      size_t h = size_t(shoff) + size_t(s) * shentsize;
      // Stops at the first section header that does not fit in the buffer.
      if (shoff > n || !in(h, is64 ? 64 : 40)) break;
      const u8* p = d + h;
      u64 flags = is64 ? LoadLe64(p + 8) : LoadLe32(p + 8);
      u32 type = LoadLe32(p + 4);
      u64 offset = is64 ? LoadLe64(p + 0x18) : LoadLe32(p + 0x10);
      u64 size = is64 ? LoadLe64(p + 0x20) : LoadLe32(p + 0x14);
      // Kept: program-data sections (type 1) with the executable-instructions flag whose bytes lie
      // within the buffer.
      if ((flags & 4) && type == 1 && offset <= n && size <= n - offset)
        out.push_back({size_t(offset), size_t(offset + size)});
    }
    std::sort(out.begin(), out.end());
    return !out.empty();
  }
  return false;
}

// Order-0 entropy in bits of a byte sequence.
double Entropy(const u8* p, size_t n) {
  // Sums -h·log2(h/n) over byte counts, giving total bits for the sequence, not bits per byte.
  // Example: 4096 bytes with every value 16 times give 32768 bits.
  u32 hist[256] = {};
  for (size_t i = 0; i < n; i++) hist[p[i]]++;
  double bits = 0;
  for (u32 h : hist)
    if (h) bits -= h * std::log2(double(h) / double(n));
  return bits;
}

// The channel count (1..4) whose delta coding shrinks a sample the most, or 0.
u32 DeltaTrial(const u8* p, size_t n) {
  // Only the first 256 KiB are tried; a sample under 4 KiB returns 0.
  n = std::min<size_t>(n, 1 << 18);
  if (n < 4096) return 0;
  double raw = Entropy(p, n), best = raw * 0.8;  // must gain at least a fifth
  u32 bestChannels = 0;
  std::vector<u8> d(n);
  for (u32 c = 1; c <= 4; c++) {
    // Differences are previous minus current, as EncodeDelta writes them; order-0 entropy ignores
    // order, so this interleaved form counts the same values as EncodeDelta's channel-grouped
    // output.
    for (size_t i = 0; i < n; i++) d[i] = u8((i >= c ? p[i - c] : 0) - p[i]);
    double e = Entropy(d.data(), n);
    // Strict comparison: on equal entropy the smaller channel count stays.
    if (e < best) {
      best = e;
      bestChannels = c;
    }
  }
  return bestChannels;
}

// 24-bit BMP: pixel data range and the row size in bytes (when it holds whole pixels).
bool BmpImage(const u8* d, size_t n, size_t& from, size_t& to, u32& rowBytes) {
  // Requires the BM signature, 24 bits per pixel (offset 28) and no compression (offset 30).
  if (n < 54 || d[0] != 'B' || d[1] != 'M' || LoadLe16(d + 28) != 24 || LoadLe32(d + 30) != 0)
    return false;
  u32 width = LoadLe32(d + 18);
  // Rows are padded to 4 bytes; a stride that is not a multiple of 3 would split pixels across
  // rows and is refused. Example: width 4 gives 12 and passes; width 2 gives 8 and fails.
  u32 stride = (width * 3 + 3) & ~3u;
  if (width < 2 || width > 0x8000 || stride % 3 != 0) return false;
  // Pixel data runs from the offset stored at 10 to the end of the buffer; an offset at or past
  // the end fails from < to.
  from = LoadLe32(d + 10);
  to = n;
  rowBytes = stride;
  return from < to;
}

// 16-bit PCM WAV: the data chunk and bytes per frame.
bool WavAudio(const u8* d, size_t n, size_t& from, size_t& to, u32& frameBytes) {
  if (n < 44 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) return false;
  size_t pos = 12;
  u32 channels = 0, bits = 0;
  // Walks RIFF chunks from offset 12: an 8-byte header (four-character id, 32-bit size), then a
  // body padded to even length.
  while (pos + 8 <= n) {
    u32 size = LoadLe32(d + pos + 4);
    if (std::memcmp(d + pos, "fmt ", 4) == 0 && size >= 16 && pos + 24 <= n) {
      // Format tag 1 (PCM) is required; channels and bits per sample come from the fmt body.
      if (LoadLe16(d + pos + 8) != 1) return false;
      channels = LoadLe16(d + pos + 10);
      bits = LoadLe16(d + pos + 22);
    } else if (std::memcmp(d + pos, "data", 4) == 0) {
      // A data chunk met before any fmt chunk fails here, since bits is still 0.
      if (bits != 16 || channels == 0 || channels > 8) return false;
      from = pos + 8;
      // A data size running past the buffer is clamped to its end.
      to = std::min<size_t>(n, from + size);
      frameBytes = channels * 2;
      return from < to;
    }
    pos += 8 + size + (size & 1);
  }
  return false;
}

bool Allowed(const FilterOptions& o, u32 kind) { return (o.kinds >> kind) & 1; }

}  // namespace

const char* FilterName(u32 kind) {
  for (const NamedKind& k : kNames)
    if (k.kind == kind) return k.name;
  return "?";
}

FilterOptions AutomaticFilters() {
  return FilterOptions{true, (1u << kFilterX86Call) | (1u << kFilterDelta) |
                                 (1u << kFilterRgbImage) | (1u << kFilterAudio)};
}

// On a failed parse, `out` keeps automatic off and the kinds of the names read before the bad one.
bool ParseFilterOption(std::string_view text, FilterOptions& out) {
  out = FilterOptions{};
  if (text == "auto") {
    out = AutomaticFilters();
    return true;
  }
  out.automatic = false;
  // An empty string takes the list path and, like "none", gives no kinds with automatic off.
  if (text == "none") return true;
  while (!text.empty()) {
    size_t comma = text.find(',');
    std::string_view name = text.substr(0, comma);
    bool found = false;
    for (const NamedKind& k : kNames) {
      if (name == k.name) {
        out.kinds |= 1u << k.kind;
        found = true;
      }
    }
    // An empty item, as in "x86,,delta", or an unknown name fails the whole option; a trailing
    // comma does not.
    if (!found) return false;
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  return true;
}

// Each plan uses one kind, tried in this order: rgb on a BMP, audio on a WAV, x86 (jumps preferred
// when both forms are allowed), ia64, delta, upper. The first one that applies returns its
// segments.
std::vector<FilterSegment> PlanFilters(const u8* data, size_t size, const FilterOptions& o) {
  std::vector<FilterSegment> out;
  size_t from = 0, to = 0;
  u32 param = 0;
  if (Allowed(o, kFilterRgbImage) && BmpImage(data, size, from, to, param)) {
    Split(kFilterRgbImage, from, to, param, 0, out);
    return out;
  }
  if (Allowed(o, kFilterAudio) && WavAudio(data, size, from, to, param)) {
    Split(kFilterAudio, from, to, param, 0, out);
    return out;
  }
  u32 x86 = 0;
  if (Allowed(o, kFilterX86CallJump)) x86 = kFilterX86CallJump;
  else if (Allowed(o, kFilterX86Call)) x86 = kFilterX86Call;
  if (x86) {
    std::vector<std::pair<size_t, size_t>> ranges;
    if (ExecutableCodeRanges(data, size, ranges)) {
      size_t done = 0;
      // `done` trims each range to begin after everything already planned, so overlapping sections
      // never give overlapping segments.
      for (auto [a, b] : ranges) {
        a = std::max(a, done);
        if (a < b) Split(x86, a, b, 0, 0, out);
        done = std::max(done, b);
      }
      return out;
    }
    // For a file that is not an executable, a forced x86 filter covers the whole file. The
    // automatic one does so only when the first 1 MiB looks like code; otherwise planning falls
    // through to ia64 and delta.
    if (!o.automatic || LooksLikeX86(data, std::min<size_t>(size, 1 << 20))) {
      Split(x86, 0, size, 0, 0, out);
      return out;
    }
  }
  // When allowed, ia64 covers the whole file with no check of the data.
  if (Allowed(o, kFilterIa64Branch)) {
    Split(kFilterIa64Branch, 0, size, 0, 0, out);
    return out;
  }
  if (Allowed(o, kFilterDelta)) {
    u32 channels = DeltaTrial(data, size);
    // A forced delta with no gain in the trial still runs, with one channel.
    if (channels == 0 && !o.automatic) channels = 1;
    if (channels) {
      Split(kFilterDelta, 0, size, channels, 0, out);
      return out;
    }
  }
  // UpperCase is used only when forced, never by the automatic choice.
  if (Allowed(o, kFilterUpperCase) && !o.automatic) Split(kFilterUpperCase, 0, size, 0, 0, out);
  return out;
}

namespace {

// Rewrites each E8h operand (and E9h with jumpsToo) from relative to absolute. `o` is the file
// offset just past the opcode. Example: base 0 and an opcode at 0FFh give o = 100h, so
// displacement 20h becomes 120h.
void EncodeX86(const u8* in, u32 n, u32 base, bool jumpsToo, u8* out) {
  std::memcpy(out, in, n);
  if (n < 4) return;
  constexpr i64 kFileSize = 0x1000000;
  // Stopping 4 bytes short keeps every operand inside the block; the last 4 bytes are never read
  // as an opcode.
  for (u32 p = 0; p < n - 4;) {
    u8 b = out[p++];
    if (b != 0xE8 && !(jumpsToo && b == 0xE9)) continue;
    i64 o = i64(i32(base + p));
    i64 r = i64(i32(LoadLe32(out + p)));
    // Targets in [0, 16 MiB) become absolute. A target past 16 MiB with a displacement under 16
    // MiB is stored minus 16 MiB. Other operands stay unchanged; DecodesBack confirms the round
    // trip.
    if (r >= -o && r < kFileSize - o) StoreLe32(out + p, u32(r + o));
    else if (r >= kFileSize - o && r < kFileSize) StoreLe32(out + p, u32(r - kFileSize));
    p += 4;
  }
}

// Works on 16-byte bundles, numbered by file offset / 16. For templates 16 to 31 (the low five
// bits of the first byte, minus 16), kMasks picks which of the three 41-bit slots to examine.
void EncodeIa64(const u8* in, u32 n, u32 position, u8* out) {
  std::memcpy(out, in, n);
  if (n < 21) return;
  static constexpr u8 kMasks[16] = {4, 4, 6, 6, 0, 0, 7, 7, 4, 4, 0, 0, 4, 4, 0, 0};
  u32 bundle = position >> 4;
  // The 21-byte margin keeps the 4-byte loads of the last slot, which reach past the bundle's 16
  // bytes, inside the block; the final bundles stay unchanged.
  for (u32 p = 0; p < n - 21; p += 16, bundle++) {
    i32 t = i32(out[p] & 0x1F) - 16;
    if (t < 0) continue;
    for (u32 i = 0; i < 3; i++) {
      if (!(kMasks[t] & (1u << i))) continue;
      // Slot i starts at bit 41i + 5; its 4-bit opcode sits 37 bits in and must be 5, and the
      // 20-bit field sits 13 bits in.
      u32 s = 41 * i + 5, opPos = s + 37, fieldPos = s + 13;
      if (((LoadLe32(out + p + opPos / 8) >> (opPos % 8)) & 0xF) != 5) continue;
      u8* w = out + p + fieldPos / 8;
      u32 shift = fieldPos % 8, word = LoadLe32(w);
      // The bundle number is added modulo 2^20, and only those 20 bits of the word change.
      u32 value = ((word >> shift) + bundle) & 0xFFFFF;
      StoreLe32(w, (word & ~(0xFFFFFu << shift)) | (value << shift));
    }
  }
}

// Writes all of channel 0's bytes, then channel 1's, and so on, each as previous minus current,
// with 0 before the first. Example: 2 channels and 10 20 12 22 give 246 254 236 254.
void EncodeDelta(const u8* in, u32 n, u32 channels, u8* out) {
  size_t k = 0;
  for (u32 c = 0; c < channels; c++) {
    u8 prev = 0;
    for (u32 i = c; i < n; i += channels) {
      out[k++] = u8(prev - in[i]);
      prev = in[i];
    }
  }
}

inline i32 Abs(i32 v) { return v < 0 ? -v : v; }

// `width` is the row size in bytes, and posR is the first byte of a triple whose first and third
// bytes have the middle one subtracted.
void EncodeRgb(const u8* in, u32 n, u32 width, u32 posR, u8* out) {
  // The planes as the decoder has them before it adds green back.
  std::vector<u8> d(in, in + n);
  // Example: bytes 50 40 70 at posR become 10 40 30.
  for (u32 i = posR; i + 2 < n; i += 3) {
    d[i] = u8(in[i] - in[i + 1]);
    d[i + 2] = u8(in[i + 2] - in[i + 1]);
  }
  size_t k = 0;
  for (u32 c = 0; c < 3; c++) {
    u8 prev = 0;
    for (u32 i = c; i < n; i += 3) {
      u32 pred = prev;
      // From the second row on, a Paeth-style choice picks whichever of prev, up (at i - width +
      // 3) and ul (at i - width) lies closest to prev + up - ul, preferring prev, then up. The
      // width of at least 6 keeps both indices behind i.
      if (i >= width) {
        i32 up = d[i - width + 3], ul = d[i - width];
        i32 p = i32(prev) + up - ul;
        i32 pa = Abs(p - i32(prev)), pb = Abs(p - up), pc = Abs(p - ul);
        pred = (pa <= pb && pa <= pc) ? prev : (pb <= pc ? u32(up) : u32(ul));
      }
      // Output is grouped by plane, like EncodeDelta, as predicted minus actual.
      out[k++] = u8(pred - d[i]);
      prev = d[i];
    }
  }
}

// Each channel of each block gets a fresh predictor; update receives the source byte and the
// residual just written; output is grouped by channel.
void EncodeAudio(const u8* in, u32 n, u32 channels, u8* out) {
  size_t k = 0;
  for (u32 c = 0; c < channels; c++) {
    AudioPredictor predictor;
    for (u32 i = c; i < n; i += channels) {
      u32 x = (predictor.predict() - in[i]) & 0xFF;
      out[k++] = u8(x);
      predictor.update(in[i], x);
    }
  }
}

// Byte 2 is the escape: a literal 2 becomes 2 2, and 'A'..'Z' become 2 plus the lowercase letter.
// So "Ab" followed by a 2 gives 2 'a' 'b' 2 2, and output can reach twice the input.
void EncodeUpper(const u8* in, u32 n, std::vector<u8>& out) {
  out.clear();
  for (u32 i = 0; i < n; i++) {
    u8 b = in[i];
    if (b == 2) {
      out.push_back(2);
      out.push_back(2);
    } else if (b >= 'A' && b <= 'Z') {
      out.push_back(2);
      out.push_back(u8(b + 32));
    } else {
      out.push_back(b);
    }
  }
}

// Runs the decoder's native filter on `encoded` and compares with `block`.
bool DecodesBack(const FilterSegment& s, const std::vector<u8>& encoded, const u8* block,
                 u32 position) {
  // One VM, with its memory set up on the first call, is reused by every later check.
  static FilterVM* vm = [] {
    auto* v = new FilterVM;
    v->EnsureMemory();
    return v;
  }();
  u32 n = u32(encoded.size());
  // A block that would reach the global area is refused rather than loaded over it.
  if (n >= kGlobalArea) return false;
  vm->LoadMemory(0, encoded.data(), n);
  u8* m = vm->Memory;
  StoreLe32(m + kGlobalArea + kGlobalBlockLength, n);
  StoreLe32(m + kGlobalArea + kGlobalBlockPosition, 0);
  std::memset(vm->R, 0, sizeof(vm->R));
  vm->R[0] = s.channels;
  vm->R[1] = s.extra;
  vm->R[4] = n;
  vm->R[6] = position;
  RunStandardFilter(*vm, s.kind);
  // The filter reports in the same globals where its result starts and how long it is.
  u32 p = LoadLe32(m + kGlobalArea + kGlobalBlockPosition);
  u32 size = LoadLe32(m + kGlobalArea + kGlobalBlockLength);
  // The result must have the source length, which for UpperCase differs from n, and lie within VM
  // memory before the bytes are compared.
  return size == s.length && p + size <= FilterVM::kMemorySize &&
         std::memcmp(m + p, block, s.length) == 0;
}

}  // namespace

// `encoded` starts at the source length, and only UpperCase resizes it. Bad parameters and unknown
// kinds return false without running the check.
bool EncodeFilterBlock(const FilterSegment& s, const u8* block, u32 position,
                       std::vector<u8>& encoded) {
  u32 n = u32(s.length);
  encoded.assign(n, 0);
  switch (s.kind) {
    case kFilterX86Call: EncodeX86(block, n, position, false, encoded.data()); break;
    case kFilterX86CallJump: EncodeX86(block, n, position, true, encoded.data()); break;
    case kFilterIa64Branch: EncodeIa64(block, n, position, encoded.data()); break;
    case kFilterDelta:
      if (s.channels == 0) return false;
      EncodeDelta(block, n, s.channels, encoded.data());
      break;
    case kFilterRgbImage:
      // RgbImage needs rows of at least two whole pixels and a first-red byte below 2^31.
      if (s.channels < 6 || s.channels % 3 != 0 || i32(s.extra) < 0) return false;
      EncodeRgb(block, n, s.channels, s.extra, encoded.data());
      break;
    case kFilterAudio:
      if (s.channels == 0) return false;
      EncodeAudio(block, n, s.channels, encoded.data());
      break;
    case kFilterUpperCase: EncodeUpper(block, n, encoded); break;
    default: return false;
  }
  return DecodesBack(s, encoded, block, position);
}

// beginFile must run before the first encode, since it is what sets numberOfKind_. Solid files
// keep the mirror, so filter numbers defined earlier in the stream stay in use.
void FilterLzEncoder::beginFile(bool solid) {
  lz_.beginFile(solid);
  if (!solid) {
    for (int& n : numberOfKind_) n = -1;
    definedCount_ = 0;
    lastNumber_ = 0;
    lastLength_.clear();
  }
}

// A kind's first record defines the next filter number, adds a lastLength_ slot (one per defined
// number) and carries the filter code. Later records send number and length only when they differ
// from the last ones; two equal-length Delta blocks in a row give a second record with neither.
Token FilterLzEncoder::recordFor(const FilterSegment& s) {
  // The record comes right before the block's data: its start is the window position.
  FilterRecordFields f;
  bool isNew = numberOfKind_[s.kind] < 0;
  if (isNew) {
    numberOfKind_[s.kind] = int(definedCount_++);
    lastLength_.push_back(0);
    std::vector<u8> code = StandardFilterCode(s.kind);
    // StandardFilterCode is used when it gives bytes, StandardFilterProgram otherwise.
    f.code = code.empty() ? StandardFilterProgram(s.kind) : code;
  }
  u32 number = u32(numberOfKind_[s.kind]);
  // The first record of a stream must name its filter: the decoder's last number is 0 then.
  f.sendNumber = isNew || number != lastNumber_;
  f.number = number;
  u32 length = u32(s.length);
  f.length = length;
  f.sendLength = isNew || lastLength_[number] != length;
  FilterRegisters regs = StandardFilterRegisters(s.kind, length, s.channels, s.extra);
  f.registerMask = regs.mask;
  std::memcpy(f.registers, regs.value, sizeof(f.registers));
  lastNumber_ = number;
  lastLength_[number] = length;
  // The record bytes are queued with the block writer as 8-bit values, and the returned token
  // refers to that queue entry.
  std::vector<u8> bytes = FilterRecordLz(EncodeFilterRecord(f));
  std::vector<u32> values(bytes.begin(), bytes.end());
  std::vector<u8> counts(bytes.size(), 8);
  return Token{Token::kFilterRecord, 0, 0,
               lz_.blockWriter().queueFilterRecord(values.data(), counts.data(), values.size())};
}

// Bytes outside the plan, and blocks refused by the check, go to LZ unfiltered. An accepted block
// goes in as its record token followed by its encoded bytes. Stats count source bytes.
void FilterLzEncoder::encode(const u8* data, size_t size, std::vector<u8>& out) {
  std::vector<FilterSegment> plan = PlanFilters(data, size, options_);
  size_t done = 0;
  std::vector<u8> encoded;
  for (FilterSegment s : plan) {
    if (s.offset > done) lz_.feed(data + done, s.offset - done, out);
    // The block's offset in `data` serves as its file position, so encode must start at file
    // offset 0.
    if (!EncodeFilterBlock(s, data + s.offset, u32(s.offset), encoded)) {
      stats_.refused++;
      lz_.feed(data + s.offset, s.length, out);
    } else {
      // UpperCase's block is its encoded form, which the record must describe.
      FilterSegment sent = s;
      if (s.kind == kFilterUpperCase) sent.length = encoded.size();
      Token record = recordFor(sent);
      lz_.feed(&record, encoded.data(), encoded.size(), out);
      stats_.blocks[s.kind]++;
      stats_.bytes[s.kind] += s.length;
    }
    // Refused or not, done moves to the end of the source block.
    done = s.offset + s.length;
  }
  if (done < size) lz_.feed(data + done, size - done, out);
}
