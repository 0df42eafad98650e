// The reference vectors of the PPM model (tests/data/ppm): plain input, the range coder's
// output for it, and the model parameters from MANIFEST.tsv. Shared by the decoder tests
// (unpack) and the encoder tests (pack).
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "base/types.h"

struct PpmVector {
  std::string name;
  int maxOrder = 0;
  u32 memoryMb = 0;
  size_t inputBytes = 0;
  size_t codedBytes = 0;
};

inline std::string PpmVectorPath(const std::string& file) {
  return std::string(TOVU_SOURCE_DIR) + "/tests/data/ppm/" + file;
}

inline std::vector<u8> ReadPpmVectorFile(const std::string& file) {
  std::vector<u8> data;
  std::FILE* f = std::fopen(PpmVectorPath(file).c_str(), "rb");
  if (f == nullptr) return data;
  u8 buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
  std::fclose(f);
  return data;
}

inline std::vector<PpmVector> LoadPpmManifest() {
  std::vector<PpmVector> rows;
  std::vector<u8> text = ReadPpmVectorFile("MANIFEST.tsv");
  std::string all(text.begin(), text.end());
  size_t pos = all.find('\n');  // header line
  while (pos != std::string::npos && pos + 1 < all.size()) {
    size_t end = all.find('\n', pos + 1);
    std::string line = all.substr(pos + 1, end == std::string::npos ? end : end - pos - 1);
    pos = end;
    char name[64];
    unsigned order, mb;
    unsigned long in, coded;
    if (std::sscanf(line.c_str(), "%63s %u %u %lu %lu", name, &order, &mb, &in, &coded) == 5)
      rows.push_back(PpmVector{name, int(order), mb, size_t(in), size_t(coded)});
  }
  return rows;
}

// A byte source over memory for the range decoder; past the end it yields zeros and keeps
// counting, so a test can see how far the decoder read.
struct PpmMemorySource {
  const u8* data;
  size_t size;
  size_t pos = 0;
  u8 ReadInputByte() {
    u8 b = pos < size ? data[pos] : 0;
    pos++;
    return b;
  }
};
