// MatchFinder: the encoder's window over the last 4 MB of input plus the data being parsed,
// and two ways of finding earlier occurrences: hash chains (fast levels, longest match only)
// and binary trees (best levels, every length improvement with its nearest distance).
// Positions are absolute 32-bit counts of bytes seen, starting at 1 so that 0 means "none";
// table slots are position mod window size. Nothing before `historyStart` is ever returned
// (the decoder's window holds nothing usable before a non-solid file).
#pragma once
#include <vector>

#include "base/types.h"
#include "pack/lz_format.h"

struct MatchPair {
  u32 length;
  u32 distance;
};

class MatchFinder {
 public:
  enum class Kind { HashChain, BinaryTree };
  static constexpr u32 kChunkSize = 1u << 22;  // most bytes appended at a time
  static constexpr u32 kMaxPairs = 40;
  // Past this position all positions are moved down before more data is appended.
  static constexpr u32 kRebaseLimit = 0xC0000000u;

  MatchFinder(Kind kind, u32 hashBits, u32 depth, u32 niceLength);

  // Forgets all history: later matches start at the current end.
  void resetHistory() { historyStart_ = end_; }
  // Before any data: count positions from `pos` (tests reach the rebase with it).
  void startAt(u32 pos);
  // Appends up to kChunkSize bytes, sliding out data older than the window.
  void append(const u8* data, u32 size);

  u32 end() const { return end_; }
  u32 historyStart() const { return historyStart_; }
  const u8* at(u32 pos) const { return buf_.data() + (pos - bufBase_); }
  u32 niceLength() const { return nice_; }

  // Hash chains: longest codable match at `pos` (0 if none), and inserts `pos`.
  u32 findLongest(u32 pos, u32* distance);
  // Binary trees: matches of increasing length at `pos`, inserts `pos`. Returns the count.
  u32 findAll(u32 pos, MatchPair* pairs);
  // Inserts `pos` without searching (either kind).
  void insert(u32 pos);

  // Length of the common prefix of positions a and b, up to `limit`.
  u32 matchLength(u32 a, u32 b, u32 limit) const {
    const u8* p = at(a);
    const u8* q = at(b);
    u32 n = 0;
    while (n + 8 <= limit) {
      u64 x, y;
      __builtin_memcpy(&x, p + n, 8);
      __builtin_memcpy(&y, q + n, 8);
      if (x != y) return n + u32(__builtin_ctzll(x ^ y) >> 3);
      n += 8;
    }
    while (n < limit && p[n] == q[n]) n++;
    return n;
  }
  bool usable(u32 pos, u32 candidate) const {
    return candidate >= historyStart_ && candidate != 0 && pos - candidate <= lz::kMaxDistance;
  }

 private:
  void rebase();
  u32 hash4(const u8* p) const {
    u32 v;
    __builtin_memcpy(&v, p, 4);
    return (v * 2654435761u) >> (32 - hashBits_);
  }
  static u32 hash3(const u8* p) {
    u32 v = u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16;
    return (v * 506832829u) >> 16;
  }
  static u32 hash2(const u8* p) { return u32(p[0]) | u32(p[1]) << 8; }
  void insertHashes(u32 pos, const u8* p, u32* c2, u32* c3, u32* c4);
  void treeWalk(u32 pos, u32 candidate, u32 limit, MatchPair* pairs, u32* count, u32 best);

  Kind kind_;
  u32 hashBits_, depth_, nice_;
  std::vector<u8> buf_;
  u32 bufBase_ = 1;  // absolute position of buf_[0]
  u32 end_ = 1;
  u32 historyStart_ = 1;
  std::vector<u32> head2_, head3_, head4_, links_;  // links_: chain, or 2 tree links per slot
};
