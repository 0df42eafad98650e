// Deterministic inputs for the LZ encoder tests: each generator stands for one kind of data
// an installer carries, or for one coding tool it should make the encoder use.
#pragma once
#include <random>
#include <string>
#include <vector>

#include "base/types.h"

namespace lztest {

inline std::vector<u8> RandomBytes(size_t n, u32 seed) {
  std::mt19937 rng(seed);
  std::vector<u8> v(n);
  for (auto& b : v) b = u8(rng());
  return v;
}

// Word soup with line structure: short and medium matches, skewed literals.
inline std::vector<u8> Text(size_t n, u32 seed) {
  static const char* kWords[] = {"the", "installer", "copies", "files", "into", "a", "folder",
                                 "and", "runs", "setup", "when", "done", "with", "all", "its",
                                 "options", "Program", "Files", "README", "license", "of",
                                 "version", "0.1", "user", "settings", "(default)", "{", "}"};
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < n) {
    int words = 3 + int(rng() % 9);
    for (int w = 0; w < words; w++) {
      s += kWords[rng() % (sizeof kWords / sizeof *kWords)];
      s += ' ';
    }
    s += rng() % 4 ? "\n" : ";\n    ";
  }
  s.resize(n);
  return {s.begin(), s.end()};
}

// Instruction-like binary: 8-byte records with a few opcodes, small immediates and pointers
// into a table; repeated distances and the last match occur naturally.
inline std::vector<u8> Binary(size_t n, u32 seed) {
  std::mt19937 rng(seed);
  std::vector<u8> v;
  while (v.size() < n) {
    u32 op = rng() % 6;
    u8 rec[8] = {u8(0x40 + op), u8(0x89), u8(rng() % 4), 0, 0, 0, 0, 0xC3};
    u32 imm = op < 3 ? rng() % 16 : 0x401000 + (rng() % 64) * 16;
    for (int i = 0; i < 4; i++) rec[3 + i] = u8(imm >> (8 * i));
    v.insert(v.end(), rec, rec + 8);
  }
  v.resize(n);
  return v;
}

// Pieces of a 64-byte-aligned pool, chosen at random: every match distance is a multiple of
// 64, so the low distance bits repeat (the low-distance repeat symbol).
inline std::vector<u8> AlignedRecords(size_t n, u32 seed) {
  std::vector<u8> pool = RandomBytes(64 * 512, seed);
  std::mt19937 rng(seed + 1);
  std::vector<u8> v(pool);
  while (v.size() < n) {
    size_t k = rng() % 512;
    v.insert(v.end(), pool.begin() + long(k * 64), pool.begin() + long(k * 64 + 64));
  }
  v.resize(n);
  return v;
}

// A random block repeated with rare single-byte edits: matches far longer than 255 bytes,
// and with a large block, distances past the length-bonus limits.
inline std::vector<u8> RepeatedBlock(size_t n, size_t block, u32 seed) {
  std::vector<u8> b = RandomBytes(block, seed);
  std::mt19937 rng(seed + 7);
  std::vector<u8> v;
  v.reserve(n);
  while (v.size() < n) {
    v.insert(v.end(), b.begin(), b.end());
    b[rng() % block] ^= u8(1 + rng() % 255);
  }
  v.resize(n);
  return v;
}

inline std::vector<u8> Run(size_t n, u8 value) { return std::vector<u8>(n, value); }

inline std::vector<u8> Concat(std::initializer_list<std::vector<u8>> parts) {
  std::vector<u8> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

}  // namespace lztest
