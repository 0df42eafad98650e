// Helpers for the decoder tests: a channel whose packed data can be replaced between files,
// and one-call decoding.
#pragma once
#include <memory>
#include <vector>

#include "support/memory_channel.h"
#include "unpack/unpacker.h"

namespace lztest {

// Packed data per file; records every read request. `failAfter` reads succeed, then -1.
class FileChannel : public UnpackChannel {
 public:
  void Load(std::vector<u8> packed, int maxRead = 1 << 30) {
    packed_ = std::move(packed);
    pos_ = 0;
    maxRead_ = maxRead;
  }
  int readPacked(u8* buffer, int count) override {
    requests.push_back(count);
    if (failAfter >= 0 && int(requests.size()) > failAfter) return -1;
    size_t n = packed_.size() - pos_;
    if (size_t(count) < n) n = size_t(count);
    if (size_t(maxRead_) < n) n = size_t(maxRead_);
    for (size_t i = 0; i < n; i++) buffer[i] = packed_[pos_ + i];
    pos_ += n;
    return int(n);
  }
  void writeUnpacked(const u8* buffer, size_t count) override {
    writes.push_back(count);
    output.insert(output.end(), buffer, buffer + count);
  }
  size_t consumed() const { return pos_; }

  std::vector<u8> output;
  std::vector<int> requests;
  std::vector<size_t> writes;
  int failAfter = -1;

 private:
  std::vector<u8> packed_;
  size_t pos_ = 0;
  int maxRead_ = 1 << 30;
};

// A channel and an Unpacker with its own window, for a sequence of files.
struct Decoder {
  FileChannel channel;
  std::unique_ptr<Unpacker> unpacker;

  Decoder() : unpacker(std::make_unique<Unpacker>(channel)) { unpacker->AttachWindow(); }

  // Decodes one file and returns what it wrote.
  std::vector<u8> File(const std::vector<u8>& packed, bool solid = false, i64 limit = -1,
                       int maxRead = 1 << 30, u32 method = 29) {
    channel.Load(packed, maxRead);
    channel.output.clear();
    unpacker->OutputLimit = limit < 0 ? (i64(1) << 40) : limit;
    unpacker->Decompress(method, solid);
    return channel.output;
  }
};

inline std::vector<u8> DecodeOnce(const std::vector<u8>& packed, i64 limit = -1,
                                  int maxRead = 1 << 30) {
  Decoder d;
  return d.File(packed, false, limit, maxRead);
}

}  // namespace lztest
