// Hash-chain search and binary-tree insertion. The tree keeps, per position, the earlier
// positions sorted by the bytes that follow them; one descent both finds the longest
// matches and re-links the tree around the new position, so every position is inserted
// even when the parser skips it.
#include "pack/match_finder.h"

#include <algorithm>
#include <cstring>

MatchFinder::MatchFinder(Kind kind, u32 hashBits, u32 depth, u32 niceLength)
    : kind_(kind), hashBits_(hashBits), depth_(depth), nice_(std::min(niceLength, lz::kMaxMatch)) {
  buf_.resize(size_t(lz::kWindowSize) + kChunkSize + 16);
  head2_.assign(1u << 16, 0);
  head3_.assign(1u << 16, 0);
  head4_.assign(size_t(1) << hashBits_, 0);
  links_.assign(size_t(lz::kWindowSize) * (kind == Kind::BinaryTree ? 2 : 1), 0);
}

void MatchFinder::append(const u8* data, u32 size) {
  if (end_ > kRebaseLimit) rebase();
  size_t used = end_ - bufBase_;
  if (used + size > lz::kWindowSize + size_t(kChunkSize)) {
    u32 keepFrom = end_ - std::min<u32>(end_ - bufBase_, lz::kWindowSize);
    std::memmove(buf_.data(), buf_.data() + (keepFrom - bufBase_), end_ - keepFrom);
    bufBase_ = keepFrom;
  }
  std::memcpy(buf_.data() + (end_ - bufBase_), data, size);
  end_ += size;
}

// Moves every position down by a multiple of the window size so slots stay where they are;
// positions that fall below the kept window become "none".
void MatchFinder::rebase() {
  u32 delta = (bufBase_ - 1) & ~lz::kWindowMask;  // every buffered position stays >= 1
  auto fix = [delta](std::vector<u32>& v) {
    for (u32& x : v) x = x > delta ? x - delta : 0;
  };
  fix(head2_);
  fix(head3_);
  fix(head4_);
  fix(links_);
  bufBase_ -= delta;
  end_ -= delta;
  historyStart_ = historyStart_ > delta ? historyStart_ - delta : 1;
}

void MatchFinder::insertHashes(u32 pos, const u8* p, u32* c2, u32* c3, u32* c4) {
  u32 h2 = hash2(p), h3 = hash3(p), h4 = hash4(p);
  *c2 = head2_[h2];
  *c3 = head3_[h3];
  *c4 = head4_[h4];
  head2_[h2] = pos;
  head3_[h3] = pos;
  head4_[h4] = pos;
  // The heads of the next position are random accesses into large tables: start loading
  // them now, while this position is searched.
  if (end_ - pos >= 5) {
    __builtin_prefetch(&head4_[hash4(p + 1)], 1);
    __builtin_prefetch(&head3_[hash3(p + 1)], 1);
    __builtin_prefetch(&head2_[hash2(p + 1)], 1);
  }
}

void MatchFinder::insert(u32 pos) {
  if (end_ - pos < 4) return;
  u32 c2, c3, c4;
  insertHashes(pos, at(pos), &c2, &c3, &c4);
  if (kind_ == Kind::HashChain) {
    links_[pos & lz::kWindowMask] = c4;
  } else {
    u32 count = 0;
    treeWalk(pos, c4, std::min(nice_, end_ - pos), nullptr, &count, 0);
  }
}

u32 MatchFinder::findLongest(u32 pos, u32* distance) {
  u32 limit = std::min(lz::kMaxMatch, end_ - pos);
  if (limit < 4) return 0;
  const u8* cur = at(pos);
  u32 c2, c3, c4;
  insertHashes(pos, cur, &c2, &c3, &c4);
  links_[pos & lz::kWindowMask] = c4;
  u32 best = 0, bestDist = 0;
  if (usable(pos, c2) && pos - c2 <= lz::kShortMaxDistance) {
    u32 len = matchLength(pos, c2, limit);
    if (len >= 2) best = len, bestDist = pos - c2;
  }
  if (usable(pos, c3) && pos - c3 < 0x2000) {
    u32 len = matchLength(pos, c3, limit);
    if (len >= 3 && len > best) best = len, bestDist = pos - c3;
  }
  if (best >= nice_) {
    *distance = bestDist;
    return best;
  }
  u32 cand = c4;
  u32 steps = best >= 32 ? depth_ / 4 + 1 : depth_;  // a good match already: look less
  for (; steps && usable(pos, cand); steps--) {
    const u8* q = at(cand);
    if (q[best] == cur[best] && q[0] == cur[0]) {
      u32 len = matchLength(pos, cand, limit);
      u32 d = pos - cand;
      if (len > best && len >= 3 + lz::LengthBonus(d)) {
        if (best < 32 && len >= 32) steps = std::min(steps, depth_ / 4 + 1);
        best = len;
        bestDist = d;
        if (len >= nice_) break;
      }
    }
    cand = links_[cand & lz::kWindowMask];
  }
  *distance = bestDist;
  return best;
}

u32 MatchFinder::findAll(u32 pos, MatchPair* pairs) {
  u32 limit = std::min(lz::kMaxMatch, end_ - pos);
  if (limit < 4) return 0;
  const u8* cur = at(pos);
  u32 c2, c3, c4;
  insertHashes(pos, cur, &c2, &c3, &c4);
  u32 count = 0, best = 1;
  if (usable(pos, c2) && pos - c2 <= lz::kShortMaxDistance) {
    u32 len = matchLength(pos, c2, limit);
    if (len >= 2) {
      pairs[count++] = {len, pos - c2};
      best = len;
    }
  }
  if (usable(pos, c3) && pos - c3 < 0x2000) {
    u32 len = matchLength(pos, c3, limit);
    if (len > best && len >= 3) {
      pairs[count++] = {len, pos - c3};
      best = len;
    }
  }
  treeWalk(pos, c4, std::min(nice_, limit), pairs, &count, best);
  return count;
}

// One descent of the tree from `candidate`, relinking around `pos`. With `pairs` set, every
// candidate longer than all before it is recorded.
void MatchFinder::treeWalk(u32 pos, u32 candidate, u32 limit, MatchPair* pairs, u32* count,
                           u32 best) {
  const u8* cur = at(pos);
  u32* left = &links_[2 * size_t(pos & lz::kWindowMask)];  // subtree of smaller suffixes
  u32* right = left + 1;                                    // subtree of larger suffixes
  u32 lenLeft = 0, lenRight = 0;
  u32 steps = depth_;
  for (;;) {
    if (!usable(pos, candidate) || steps-- == 0) {
      *left = *right = 0;
      return;
    }
    u32* pair = &links_[2 * size_t(candidate & lz::kWindowMask)];
    const u8* q = at(candidate);
    u32 len = std::min(lenLeft, lenRight);
    if (q[len] == cur[len]) {
      len++;
      if (len < limit) len += matchLength(pos + len, candidate + len, limit - len);
      if (pairs && len > best) {
        best = len;
        if (*count < kMaxPairs) pairs[(*count)++] = {len, pos - candidate};
      }
      if (len >= limit) {
        *left = pair[0];
        *right = pair[1];
        return;
      }
    }
    if (q[len] < cur[len]) {
      *left = candidate;
      left = pair + 1;
      candidate = *left;
      lenLeft = len;
    } else {
      *right = candidate;
      right = pair;
      candidate = *right;
      lenRight = len;
    }
  }
}

void MatchFinder::startAt(u32 pos) {
  bufBase_ = end_ = historyStart_ = pos;
}
