// Catalogue blocks built byte by byte for the tests, and keys computed here independently of
// the code under test (bitwise CRC-32, printf formatting).
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "base/types.h"

namespace catalogue_test {

inline u32 BitwiseCrc(const std::string& bytes) {
  u32 crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// The key of an ASCII text: kind letter, context, text.
inline std::string Key(char kind, const std::string& context, const std::string& text) {
  char out[9];
  std::snprintf(out, sizeof out, "%08x", BitwiseCrc(std::string(1, kind) + context + text));
  return out;
}

inline std::string Entry(char kind, const std::string& context, const std::string& english,
                         const std::string& translation) {
  return Key(kind, context, english) + "=\"" + translation + "\"";
}

// "***messages**" built from pieces, so the test program holds no ready marker of its own.
inline std::string Marker() { return std::string("**") + "*mess" + "ages**"; }

// UTF-16LE bytes of an ASCII (or Latin-1) text.
inline std::string Wide(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    out += char(c);
    out += '\0';
  }
  return out;
}

// A file: `offset` filler bytes (never part of a marker), then the block.
inline std::string Place(size_t offset, const std::string& block, char filler = 'x') {
  return std::string(offset, filler) + block;
}

}  // namespace catalogue_test
