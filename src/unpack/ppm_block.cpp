// PPM blocks inside a method-29 stream: the block header, and one step of the main loop with
// the escape protocol. Bytes equal to PpmEscape introduce a control code: a new block, the
// end of the file, a filter record, or a match copied from the window.
#include "unpack/unpacker.h"

namespace {
// The range decoder's byte source: the Unpacker's ReadInputByte with its common case (no
// refill due) inlined into the symbol loop.
struct InputBytes {
  Unpacker& unpacker;
  u8 ReadInputByte() {
    BitReader& in = unpacker.Input;
    if (in.BytePos <= BitReader::kDataSize - Unpacker::kRefillMargin) return in.Buffer[in.BytePos++];
    return unpacker.ReadInputByte();
  }
};
}  // namespace

bool Unpacker::StartPpmBlock() {
  // The header and the range decoder's first four bytes must lie inside the valid input: a
  // header read from beyond it would start a model (of up to 256 MB) from stale buffer bytes.
  // A complete block always has them, as its coded bytes end with four flush bytes.
  const u8 flags = Input.Buffer[Input.BytePos];
  const i32 headerSize = 1 + ((flags & 0x20) ? 1 : 0) + ((flags & 0x40) ? 1 : 0) + 4;
  if (Input.BytePos + headerSize > InputEnd) return false;
  u32 escape = PpmEscape;
  InputBytes in{*this};
  bool ok = Ppm.StartPpmBlock(in, escape);
  PpmEscape = escape;
  return ok;
}

int Unpacker::NextPpmByte() {
  InputBytes in{*this};
  int c = Ppm.DecodePpmByte(in);
  if (c < 0) {
    // Corrupt data: a small fresh model, and the next block is read as LZ. The file ends;
    // its CRC check reports the damage.
    Ppm.ResetPpmAfterError();
    BlockMode = BlockKind::Lz;
  }
  return c;
}

void Unpacker::CopyPpmMatch(u32 length, u32 distance) {
  // Codes 4 and 5 copy up to 287 bytes, more than the 260-byte margin the main loop keeps
  // before unwritten output; flush first when the copy would reach into it.
  if (FlushedPos != WindowPos && ((FlushedPos - WindowPos) & kWindowMask) <= length)
    FlushWindow();
  CopyMatch(length, distance);
}

bool Unpacker::PpmStep() {
  int c = NextPpmByte();
  if (c < 0) return false;
  if (u32(c) != PpmEscape) {
    Window[WindowPos++] = u8(c);
    return true;
  }
  int code = NextPpmByte();
  if (code < 0) return false;
  switch (code) {
    case 0:  // a new block, LZ or PPM
      return ReadCodeTables();
    case 2:  // end of the file's data; model and block mode carry over
      return false;
    case 3:
      return ReadFilterRecordPpm();
    case 4: {
      u32 distance = 0;
      for (int i = 0; i < 3; i++) {
        int b = NextPpmByte();
        if (b < 0) return false;
        distance = (distance << 8) | u32(b);
      }
      int length = NextPpmByte();
      if (length < 0) return false;
      CopyPpmMatch(u32(length) + 32, distance + 2);
      return true;
    }
    case 5: {
      int length = NextPpmByte();
      if (length < 0) return false;
      CopyPpmMatch(u32(length) + 4, 1);
      return true;
    }
    default:  // 1 and 6..255: the escape byte itself
      Window[WindowPos++] = u8(PpmEscape);
      return true;
  }
}
