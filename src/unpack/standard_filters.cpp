// Native implementations of the standard filters. Each works in place on filter memory or
// writes its result right behind the block, and refuses block sizes that would reach the
// global area.
#include "unpack/standard_filters.h"

#include "base/byte_order.h"
#include "crypt/crc32.h"
#include "unpack/audio_predictor.h"
#include "unpack/filter_vm.h"

const StandardFilterSignature kStandardFilterSignatures[7] = {
    {kFilterX86Call, 53, 0xAD576887u},  {kFilterX86CallJump, 57, 0x3CD7E57Eu},
    {kFilterIa64Branch, 120, 0x3769893Fu}, {kFilterDelta, 29, 0x0E06077Du},
    {kFilterRgbImage, 149, 0x1C2C5DC8u}, {kFilterAudio, 216, 0xBC85E701u},
    {kFilterUpperCase, 40, 0x46B9C560u},
};

// Each signature length is checked first, so the CRC is computed only for code whose length some
// filter has. A kind is returned only when both the length and the inverted CRC match; anything
// else gives kFilterNone.
u32 IdentifyStandardFilter(const u8* code, u32 length) {
  bool lengthKnown = false;
  for (const auto& s : kStandardFilterSignatures) lengthKnown |= s.codeLength == length;
  if (!lengthKnown) return kFilterNone;
  u32 crc = ~Crc32Update(kCrc32Start, code, length);
  for (const auto& s : kStandardFilterSignatures)
    if (s.crc == crc && s.codeLength == length) return s.kind;
  return kFilterNone;
}

namespace {

constexpr u32 kMaxX86Block = kGlobalArea;   // blocks filtered in place
constexpr u32 kMaxCopyBlock = kGlobalArea / 2;  // blocks whose result follows them

// After each E8 byte (or E9 when jumpsToo), the next four bytes are rewritten and skipped. With o
// as the offset just past the opcode, a negative value whose sum with o is non-negative gets
// kFileSize added, and a value below kFileSize gets o subtracted. Example: base 0, E8 at 0, so o=1
// and 0x10 becomes 0x0F.
void X86Filter(u8* m, u32 n, u32 base, bool jumpsToo) {
  if (n >= kMaxX86Block || n < 4) return;
  constexpr u32 kFileSize = 0x1000000;
  // Stopping at n - 4 keeps the four-byte operand read inside the block.
  for (u32 p = 0; p < n - 4;) {
    u8 b = m[p++];
    if (b != 0xE8 && !(jumpsToo && b == 0xE9)) continue;
    u32 o = base + p;
    u32 a = LoadLe32(m + p);
    if (i32(a) < 0) {
      if (i32(a + o) >= 0) StoreLe32(m + p, a + kFileSize);
    } else if (a < kFileSize) {
      StoreLe32(m + p, a - o);
    }
    p += 4;
  }
}

// Works on 16-byte bundles, counting them from position >> 4. The low five bits of the first byte
// minus 16 pick a mask, and values below 16 are skipped. In each masked slot whose 4-bit field at
// s+37 equals 5, the bundle count is subtracted from the 20-bit field at s+13. Example: slot 1 has
// s=46, so that field starts at byte 7, bit 3.
void Ia64Filter(u8* m, u32 n, u32 position) {
  if (n >= kMaxX86Block || n < 21) return;
  static constexpr u8 kMasks[16] = {4, 4, 6, 6, 0, 0, 7, 7, 4, 4, 0, 0, 4, 4, 0, 0};
  u32 bundle = position >> 4;
  for (u32 p = 0; p < n - 21; p += 16, bundle++) {
    i32 t = i32(m[p] & 0x1F) - 16;
    if (t < 0) continue;
    u32 mask = kMasks[t];
    for (u32 i = 0; i < 3; i++) {
      if (!(mask & (1u << i))) continue;
      u32 s = 41 * i + 5;
      u32 opPos = s + 37;
      if (((LoadLe32(m + p + opPos / 8) >> (opPos % 8)) & 0xF) != 5) continue;
      u32 fieldPos = s + 13;
      u8* w = m + p + fieldPos / 8;
      u32 shift = fieldPos % 8;
      u32 word = LoadLe32(w);
      u32 value = ((word >> shift) - bundle) & 0xFFFFF;
      word = (word & ~(0xFFFFFu << shift)) | (value << shift);
      StoreLe32(w, word);
    }
  }
}

// Points the result at the given offset, here just behind the block.
void SetResultPosition(u8* m, u32 pos) { StoreLe32(m + kGlobalArea + kGlobalBlockPosition, pos); }

void DeltaFilter(u8* m, u32 n, u32 channels) {
  SetResultPosition(m, n);
  if (n >= kMaxCopyBlock) return;
  // Channels beyond the block size hold no bytes; stopping there bounds the loop.
  u32 active = channels < n ? channels : n;
  const u8* src = m;
  for (u32 k = 0; k < active; k++) {
    u8 prev = 0;
    // Channel k's bytes are read one after another from the source and written every channels
    // bytes from n+k. Each byte is the previous one minus the source byte.
    for (u64 d = n + k; d < 2 * u64(n); d += channels) m[d] = prev = u8(prev - *src++);
  }
}

inline i32 Abs(i32 v) { return v < 0 ? -v : v; }

// Predicts each byte from the previous byte of its colour, the byte w back and the byte w+3 back.
// It takes whichever of the three lies closest to prev+up-ul. Until i-w reaches 3, there is no row
// above, so prev is used alone.
void RgbFilter(u8* m, u32 n, u32 width, u32 posR) {
  SetResultPosition(m, n);
  if (n >= kMaxCopyBlock || i32(posR) < 0) return;
  // Wide arithmetic keeps a hostile width from pointing outside the block.
  const i64 w = i64(width) - 3;
  u8* dst = m + n;
  const u8* src = m;
  for (u32 k = 0; k < 3; k++) {
    u8 prev = 0;
    for (i64 i = k; i < i64(n); i += 3) {
      i64 u = i - w;
      u32 pred = prev;
      if (u >= 3) {
        i32 up = dst[u], ul = dst[u - 3];
        i32 p = i32(prev) + up - ul;
        i32 pa = Abs(p - i32(prev)), pb = Abs(p - up), pc = Abs(p - ul);
        pred = (pa <= pb && pa <= pc) ? prev : (pb <= pc ? u32(up) : u32(ul));
      }
      dst[i] = prev = u8(pred - *src++);
    }
  }
  // From posR onward, the middle byte of each group of three is added to its two neighbours.
  for (i64 i = posR; i < i64(n) - 2; i += 3) {
    dst[i] = u8(dst[i] + dst[i + 1]);
    dst[i + 2] = u8(dst[i + 2] + dst[i + 1]);
  }
}

void AudioFilter(u8* m, u32 n, u32 channels) {
  SetResultPosition(m, n);
  if (n >= kMaxCopyBlock) return;
  u32 active = channels < n ? channels : n;
  u8* dst = m + n;
  const u8* src = m;
  for (u32 k = 0; k < active; k++) {
    // Each channel starts with a fresh predictor. The output is the prediction minus the input
    // byte, and the predictor is then updated with both.
    AudioPredictor predictor;
    for (u64 i = k; i < n; i += channels) {
      u32 x = *src++;
      u32 byte = (predictor.predict() - x) & 0xFF;
      dst[i] = u8(byte);
      predictor.update(byte, x);
    }
  }
}

void UpperCaseFilter(u8* m, u32 n) {
  if (n >= kMaxCopyBlock) return;
  u32 src = 0, dst = n;
  while (src < n) {
    u8 b = m[src++];
    // Byte 2 escapes the next byte: 2,2 gives a literal 2, and 2 followed by 0x61 gives 0x41.
    if (b == 2) {
      b = m[src++];
      if (b != 2) b = u8(b - 32);
    }
    m[dst++] = b;
  }
  StoreLe32(m + kGlobalArea + kGlobalBlockLength, dst - n);
  SetResultPosition(m, n);
}

}  // namespace

// R[4] holds the block length. R[6] holds the stream position for the branch filters, R[0] the
// channel count or width, and R[1] the RGB start offset. Unknown kinds leave memory untouched.
void RunStandardFilter(FilterVM& vm, u32 kind) {
  u8* m = vm.Memory;
  const u32 n = vm.R[4];
  switch (kind) {
    case kFilterX86Call: X86Filter(m, n, vm.R[6], false); break;
    case kFilterX86CallJump: X86Filter(m, n, vm.R[6], true); break;
    case kFilterIa64Branch: Ia64Filter(m, n, vm.R[6]); break;
    case kFilterDelta: DeltaFilter(m, n, vm.R[0]); break;
    case kFilterRgbImage: RgbFilter(m, n, vm.R[0], vm.R[1]); break;
    case kFilterAudio: AudioFilter(m, n, vm.R[0]); break;
    case kFilterUpperCase: UpperCaseFilter(m, n); break;
    default: break;
  }
}
