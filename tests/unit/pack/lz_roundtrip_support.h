// Round trips for the LZ encoder: pack with LzEncoder, unpack with the Unpacker over a
// MemoryChannel, one file or a solid sequence of files.
#pragma once
#include <memory>
#include <vector>

#include "pack/lz_encoder.h"
#include "support/memory_channel.h"
#include "unpack/unpacker.h"

struct PackedFile {
  std::vector<u8> packed;
  size_t size;
};

inline std::vector<PackedFile> PackFiles(LzEncoder& enc, const std::vector<std::vector<u8>>& files,
                                         bool solid) {
  std::vector<PackedFile> out;
  for (size_t i = 0; i < files.size(); i++) {
    PackedFile f{{}, files[i].size()};
    enc.beginFile(solid && i > 0);
    if (solid && i + 1 < files.size()) enc.setNextFileHint(files[i + 1].data(), files[i + 1].size());
    enc.compress(files[i].data(), files[i].size(), f.packed);
    out.push_back(std::move(f));
  }
  return out;
}

// Decodes every file with one Unpacker (as an extraction run does) and returns the outputs.
inline std::vector<std::vector<u8>> UnpackFiles(const std::vector<PackedFile>& files, bool solid) {
  std::vector<std::vector<u8>> result;
  // One decoder for the run; its channel is swapped per file through a forwarding channel.
  struct Forward : UnpackChannel {
    MemoryChannel* target = nullptr;
    int readPacked(u8* b, int n) override { return target->readPacked(b, n); }
    void writeUnpacked(const u8* b, size_t n) override { target->writeUnpacked(b, n); }
  } forward;
  auto unpacker = std::make_unique<Unpacker>(forward);
  unpacker->AttachWindow();
  for (size_t i = 0; i < files.size(); i++) {
    if (!solid) {
      // A fresh decoder per file: a non-solid file must not need anything of the last one.
      unpacker = std::make_unique<Unpacker>(forward);
      unpacker->AttachWindow();
    }
    MemoryChannel ch(files[i].packed);
    forward.target = &ch;
    unpacker->OutputLimit = i64(files[i].size);
    unpacker->Decompress(29, solid && i > 0);
    result.push_back(std::move(ch.output));
  }
  return result;
}
