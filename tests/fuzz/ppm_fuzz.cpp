// PPM blocks under hostile input: a PPM block alone (model size kept small), and the raw
// bytes as a method-29 stream that may mix LZ and PPM blocks; each decoded twice more as
// solid continuations so that model continuation and the error reset are exercised.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "unpack/unpacker.h"

namespace {

class FuzzChannel : public UnpackChannel {
 public:
  const uint8_t* data = nullptr;
  size_t size = 0, pos = 0;
  int readPacked(u8* buffer, int count) override {
    size_t n = size - pos;
    if (size_t(count) < n) n = size_t(count);
    for (size_t i = 0; i < n; i++) buffer[i] = data[pos + i];
    pos += n;
    return int(n);
  }
  void writeUnpacked(const u8*, size_t) override {}
};

void Run(Unpacker& u, FuzzChannel& ch, const uint8_t* data, size_t size, bool solid) {
  ch.data = data;
  ch.size = size;
  ch.pos = 0;
  u.OutputLimit = 1 << 22;
  u.Decompress(29, solid);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  FuzzChannel ch;
  Unpacker u(ch);
  u.AttachWindow();
  if (data[0] & 1) {
    // A PPM block header with the reset bit, order from the input, 1..4 MB of memory.
    std::vector<uint8_t> block = {u8(0x80 | 0x20 | (data[1] & 0x5F)), u8(data[0] >> 6)};
    if (data[1] & 0x40) block.push_back(data[0]);
    block.insert(block.end(), data + 2, data + size);
    Run(u, ch, block.data(), block.size(), false);
    Run(u, ch, block.data() + 1, block.size() - 1, true);
  } else {
    Run(u, ch, data + 1, size - 1, false);
  }
  Run(u, ch, data, size, true);
  return 0;
}
