// The method-29 decoder alone on arbitrary bytes. The first byte picks the options: the
// number of files decoded from the rest (split evenly, solid after the first), the read size
// of the channel and the output limit. One Unpacker serves every input, as in an extraction
// run, so state left by earlier inputs is exercised too.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "unpack/unpacker.h"

namespace {

class FuzzChannel : public UnpackChannel {
 public:
  const u8* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  size_t maxRead = 0;
  u64 written = 0;
  u8 sink = 0;

  int readPacked(u8* buffer, int count) override {
    size_t n = size - pos;
    if (size_t(count) < n) n = size_t(count);
    if (maxRead < n) n = maxRead;
    std::memcpy(buffer, data + pos, n);
    pos += n;
    return int(n);
  }
  void writeUnpacked(const u8* buffer, size_t count) override {
    written += count;
    // Touch the bytes so that a write outside the window would be seen by the sanitizer.
    for (size_t i = 0; i < count; i += 4096) sink ^= buffer[i];
    if (count) sink ^= buffer[count - 1];
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzChannel channel;
  static Unpacker* unpacker = [] {
    auto* u = new Unpacker(channel);
    u->AttachWindow();
    return u;
  }();
  if (size < 1) return 0;
  u8 options = data[0];
  data++;
  size--;

  u32 files = 1 + (options & 3);
  static const size_t kReads[4] = {1u << 30, 16, 1, 777};
  channel.maxRead = kReads[(options >> 2) & 3];
  static const i64 kLimits[4] = {1 << 20, 0, 100, 1 << 22};
  size_t piece = size / files;
  for (u32 f = 0; f < files; f++) {
    channel.data = data + f * piece;
    channel.size = f + 1 == files ? size - f * piece : piece;
    channel.pos = 0;
    channel.written = 0;
    unpacker->OutputLimit = kLimits[(options >> 4) & 3];
    unpacker->Decompress(options & 0x40 ? 36 : 29, f > 0 || (options & 0x80));
    // Output past the limit stops at the next margin flush: at most one window's worth.
    if (channel.written > u64(unpacker->OutputLimit) + Unpacker::kWindowSize) __builtin_trap();
  }
  return 0;
}
