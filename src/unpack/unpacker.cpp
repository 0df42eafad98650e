// The Unpacker's life cycle and its input buffer: construction, window, per-file reset,
// refills from the channel.
#include "unpack/unpacker.h"

#include <cstdlib>
#include <cstring>

#include "base/error_state.h"

Unpacker::Unpacker(UnpackChannel& channel) : Channel(channel) {}

Unpacker::~Unpacker() {
  ClearFilters();
  if (!ExternalWindow) std::free(Window);
}

void Unpacker::AttachWindow(u8* external) {
  if (external != nullptr) {
    Window = external;
    ExternalWindow = true;
  } else {
    // Never cleared: a distance reaching before the current data reads whatever is there.
    Window = static_cast<u8*>(std::malloc(kWindowSize));
    if (Window == nullptr) reportMemoryError();
    ExternalWindow = false;
  }
  ResetDecoder(false);
}

void Unpacker::Decompress(u32 method, bool solid) {
  if (Window == nullptr) return;
  if (method == 29 || method == 36) DecodeStream(solid);
}

void Unpacker::ResetDecoder(bool solid) {
  if (!solid) {
    TablesValid = false;
    std::memset(RecentDistances, 0, sizeof RecentDistances);
    LastDistance = LastLength = 0;
    std::memset(PreviousLengths, 0, sizeof PreviousLengths);
    for (DecodeTable* t :
         {&MainTable, &DistanceTable, &LowDistanceTable, &RepeatLengthTable, &LengthCodeTable})
      std::memset(static_cast<void*>(t), 0, sizeof *t);
    WindowPos = FlushedPos = 0;
    PpmEscape = 2;
    BlockMode = BlockKind::Lz;
    ClearFilters();
  }
  Input.Reset();
  OutputCount = 0;
  InputEnd = 0;
  RefillMark = 0;
}

bool Unpacker::RefillInput() {
  i32 unread = InputEnd - Input.BytePos;
  if (unread < 0) return false;
  if (Input.BytePos > BitReader::kDataSize / 2) {
    if (unread > 0) std::memmove(Input.Buffer, Input.Buffer + Input.BytePos, size_t(unread));
    Input.BytePos = 0;
    InputEnd = unread;
  }
  // The channel decrypts in place in whole 16-byte blocks, so every request is a multiple of
  // 16 that fits the buffer. A short read is asked again for the rest, so that a channel
  // which delivers less than it could never leaves unread bytes in the middle of the stream.
  int want = (BitReader::kDataSize - InputEnd) & ~15;
  int got = Channel.readPacked(Input.Buffer + InputEnd, want);
  while (got > 0) {
    InputEnd += got < want ? got : want;
    if (got >= want) break;
    want = (BitReader::kDataSize - InputEnd) & ~15;
    if (want == 0) break;
    got = Channel.readPacked(Input.Buffer + InputEnd, want);
  }
  RefillMark = InputEnd - kRefillMargin;
  return got >= 0;
}

u8 Unpacker::ReadInputByte() {
  if (Input.BytePos > BitReader::kDataSize - kRefillMargin) (void)RefillInput();
  if (Input.BytePos >= BitReader::kDataSize) {
    // Past all data (a refill would have moved a valid position down): no read, and the
    // position stays past InputEnd so that the main loop ends the file.
    Input.BytePos = BitReader::kDataSize + 1;
    return 0;
  }
  return Input.Buffer[Input.BytePos++];
}
