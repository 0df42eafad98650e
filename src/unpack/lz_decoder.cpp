// The main decoding loop and the LZ block: symbols of MainTable, match copies, block ends.
//
// The loop runs until the file's data ends. Each pass first refills the input when BytePos
// has passed RefillMark and flushes the window when at most kWindowMargin free bytes remain
// (a pass that wrote exactly the free space would make the unwritten output look empty);
// after that one pass may read up to 8 bytes and write up to 260 window bytes without
// further checks. The LZ part keeps the bit position and window position in locals and writes
// them back only around calls that read the stream or the window through the members.
#include <bit>
#include <cstring>

#include "unpack/lz_tables.h"
#include "unpack/unpacker.h"

namespace {

constexpr u32 kWindowSize = Unpacker::kWindowSize;
constexpr u32 kWindowMask = Unpacker::kWindowMask;

inline u32 LoadBe32(const u8* p) {
  u32 v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
  return v;
}

inline u64 Load64(const u8* p) {
  u64 v;
  std::memcpy(&v, p, 8);
  return v;
}
inline void Store64(u8* p, u64 v) { std::memcpy(p, &v, 8); }

// Forward copy, one byte after the other in effect: with a distance below the length the
// copy repeats the latest bytes.
inline void CopyForward(u8* dst, const u8* src, u32 length) {
  for (u32 i = 0; i < length; i++) dst[i] = src[i];
}

// Copies `length` (at most 260) bytes from `distance` back. Returns the new window position,
// which may equal kWindowSize; the caller reduces it.
[[gnu::always_inline]] inline u32 CopyInWindow(u8* window, u32 pos, u32 length, u32 distance) {
  if (distance <= pos && length <= kWindowSize - pos) {
    // Neither range touches the window end: no index reduction. Bytes past the match are
    // never changed: they may still be the source of a match close to 4 MB away.
    u8* dst = window + pos;
    const u8* src = dst - distance;
    if (distance >= 8) {
      // Each 8-byte piece reads only bytes that are final before it starts.
      if (length >= 8) {
        for (u32 i = 0; i + 8 <= length; i += 8) Store64(dst + i, Load64(src + i));
        if (length & 7) Store64(dst + length - 8, Load64(src + length - 8));
      } else if (std::endian::native == std::endian::little && kWindowSize - pos >= 8) {
        u64 keep = ~u64(0) << (8 * length);  // the bytes after the match
        Store64(dst, (Load64(src) & ~keep) | (Load64(dst) & keep));
      } else {
        CopyForward(dst, src, length);
      }
    } else if (distance == 1) {
      std::memset(dst, *src, length);
    } else {
      CopyForward(dst, src, length);
    }
    return pos + length;
  }
  // Near the window end: in pieces that do not cross it.
  while (length > 0) {
    u32 src = (pos - distance) & kWindowMask;
    u32 n = length;
    if (n > kWindowSize - pos) n = kWindowSize - pos;
    if (n > kWindowSize - src) n = kWindowSize - src;
    CopyForward(window + pos, window + src, n);
    pos = (pos + n) & kWindowMask;
    length -= n;
  }
  return pos;
}

}  // namespace

void Unpacker::CopyMatch(u32 length, u32 distance) {
  WindowPos = CopyInWindow(Window, WindowPos & kWindowMask, length, distance) & kWindowMask;
}

void Unpacker::DecodeStream(bool solid) {
  ResetDecoder(solid);
  if (!RefillInput()) return;
  if ((!solid || !TablesValid) && !ReadCodeTables()) return;
  for (;;) {
    LoopExit exit = BlockMode == BlockKind::Ppm ? DecodePpmBlock() : DecodeLzBlock();
    if (exit == LoopExit::Stop) return;
    if (exit == LoopExit::Leave) break;
  }
  FlushWindow();
}

Unpacker::LoopExit Unpacker::DecodePpmBlock() {
  for (;;) {
    WindowPos &= kWindowMask;
    if (Input.BytePos > RefillMark && !RefillInput()) return LoopExit::Leave;
    if (FlushedPos != WindowPos && ((FlushedPos - WindowPos) & kWindowMask) <= kWindowMargin) {
      FlushWindow();
      if (OutputCount > OutputLimit) return LoopExit::Stop;
    }
    if (!PpmStep()) return LoopExit::Leave;
    if (BlockMode != BlockKind::Ppm) return LoopExit::SwitchBlock;
  }
}

Unpacker::LoopExit Unpacker::DecodeLzBlock() {
  u8* const window = Window;
  const u8* const in = Input.Buffer;
  u32 wpos;
  u32 bits;  // position of the next unread bit
  i32 refillMark;
  u32 flushedPos;
  // Match state in locals too: window stores could alias the members and force reloads.
  u32 recent[4], lastDistance, lastLength, lastLow;
  i32 lowRepeat;

  auto store = [&] {
    WindowPos = wpos;
    Input.BytePos = i32(bits >> 3);
    Input.BitPos = bits & 7;
    for (u32 i = 0; i < 4; i++) RecentDistances[i] = recent[i];
    LastDistance = lastDistance;
    LastLength = lastLength;
    LastLowDistance = lastLow;
    LowDistanceRepeat = lowRepeat;
  };
  auto load = [&] {
    wpos = WindowPos;
    bits = u32(Input.BytePos) * 8 + Input.BitPos;
    refillMark = RefillMark;
    flushedPos = FlushedPos;
    for (u32 i = 0; i < 4; i++) recent[i] = RecentDistances[i];
    lastDistance = LastDistance;
    lastLength = LastLength;
    lastLow = LastLowDistance;
    lowRepeat = LowDistanceRepeat;
  };
  load();
  // The next 16 bits; the 4-byte load stays inside the buffer and its guard (see kRefillMargin).
  auto peek = [&]() -> u32 { return (LoadBe32(in + (bits >> 3)) << (bits & 7)) >> 16; };
  auto symbol = [&]<u32 kQuickBits>(const DecodeTable& table) -> u32 {
    u32 length;
    u32 s = DecodeSymbolFixed<kQuickBits>(table, peek(), length);
    bits += length;
    return s;
  };
  auto extra = [&](u32 n) -> u32 {  // n = 1..16
    u32 v = peek() >> (16 - n);
    bits += n;
    return v;
  };

  for (;;) {
    wpos &= kWindowMask;
    if (i32(bits >> 3) > refillMark) {
      store();
      bool ok = RefillInput();
      load();
      if (!ok) return LoopExit::Leave;
    }
    if (flushedPos != wpos && ((flushedPos - wpos) & kWindowMask) <= kWindowMargin) {
      store();
      FlushWindow();
      if (OutputCount > OutputLimit) return LoopExit::Stop;
      load();
    }

    u32 s = symbol.template operator()<10>(MainTable);
    if (s < 256) {
      window[wpos++] = u8(s);
      continue;
    }
    if (s >= 271) {
      u32 i = s - 271;
      u32 length = LengthBase[i] + 3u;
      if (u32 n = LengthExtraBits[i]) length += extra(n);

      u32 k = symbol.template operator()<7>(DistanceTable);
      u32 distance = DistanceBase[k] + 1;
      u32 n = DistanceExtraBits[k];
      if (n > 0) {
        if (k <= 9) {
          distance += extra(n);
        } else {
          if (n > 4) distance += extra(n - 4) << 4;
          if (lowRepeat > 0) {
            lowRepeat--;
            distance += lastLow;
          } else {
            u32 low = symbol.template operator()<7>(LowDistanceTable);
            if (low == 16) {
              lowRepeat = 15;
              distance += lastLow;
            } else {
              distance += low;
              lastLow = low;
            }
          }
        }
      }
      if (distance >= 0x2000) length++;
      if (distance >= 0x40000) length++;

      recent[3] = recent[2];
      recent[2] = recent[1];
      recent[1] = recent[0];
      recent[0] = distance;
      lastDistance = distance;
      lastLength = length;
      wpos = CopyInWindow(window, wpos, length, distance);
    } else if (s >= 263) {
      u32 i = s - 263;
      u32 distance = ShortDistanceBase[i] + 1u + extra(ShortDistanceExtraBits[i]);
      recent[3] = recent[2];
      recent[2] = recent[1];
      recent[1] = recent[0];
      recent[0] = distance;
      lastDistance = distance;
      lastLength = 2;
      wpos = CopyInWindow(window, wpos, 2, distance);
    } else if (s >= 259) {
      u32 k = s - 259;
      u32 distance = recent[k];
      for (; k > 0; k--) recent[k] = recent[k - 1];
      recent[0] = distance;
      u32 r = symbol.template operator()<7>(RepeatLengthTable);
      u32 length = LengthBase[r] + 2u;
      if (u32 n = LengthExtraBits[r]) length += extra(n);
      lastDistance = distance;
      lastLength = length;
      wpos = CopyInWindow(window, wpos, length, distance);
    } else if (s == 258) {
      if (lastLength != 0) wpos = CopyInWindow(window, wpos, lastLength, lastDistance);
    } else if (s == 256) {
      store();
      if (!ReadBlockEnd()) return LoopExit::Leave;
      load();
      if (BlockMode != BlockKind::Lz) return LoopExit::SwitchBlock;
    } else {  // 257
      store();
      if (!ReadFilterRecordLz()) return LoopExit::Leave;
      load();
    }
  }
}

bool Unpacker::ReadBlockEnd() {
  u32 v = Input.Peek16();
  bool newTables, endOfFile;
  if (v & 0x8000) {
    Input.Skip(1);
    newTables = true;
    endOfFile = false;
  } else {
    Input.Skip(2);
    endOfFile = true;
    newTables = (v & 0x4000) != 0;
  }
  // At the end of a file, bit 14 says whether the next solid file brings its own tables.
  TablesValid = !newTables;
  if (endOfFile) return false;
  return ReadCodeTables();
}
