// Code lengths by the in-place minimum-redundancy method of Moffat and Katajainen over the
// counts sorted ascending; when a length passes the limit the counts are flattened (halved,
// kept non-zero) and the lengths rebuilt, which converges because equal counts give a
// balanced tree of depth 9 for our largest alphabet.
#include "pack/huffman_encoder.h"

#include <algorithm>

namespace {
// A[0..n-1] ascending weights in, code lengths out (A[0] gets the longest).
void MinimumRedundancy(u32* A, int n) {
  if (n == 1) {
    A[0] = 1;
    return;
  }
  A[0] += A[1];
  int root = 0, leaf = 2, next;
  for (next = 1; next < n - 1; next++) {
    if (leaf >= n || A[root] < A[leaf]) {
      A[next] = A[root];
      A[root++] = u32(next);
    } else {
      A[next] = A[leaf++];
    }
    if (leaf >= n || (root < next && A[root] < A[leaf])) {
      A[next] += A[root];
      A[root++] = u32(next);
    } else {
      A[next] += A[leaf++];
    }
  }
  A[n - 2] = 0;
  for (next = n - 3; next >= 0; next--) A[next] = A[A[next]] + 1;
  int avbl = 1, used = 0, dpth = 0;
  root = n - 2;
  next = n - 1;
  while (avbl > 0) {
    while (root >= 0 && int(A[root]) == dpth) {
      used++;
      root--;
    }
    while (avbl > used) {
      A[next--] = u32(dpth);
      avbl--;
    }
    avbl = 2 * used;
    dpth++;
    used = 0;
  }
}
}  // namespace

void BuildCodeLengths(const u32* counts, int symbolCount, int maxLength, u8* lengths) {
  struct Entry {
    u32 weight;
    u16 symbol;
  };
  Entry entries[512];
  u32 weights[512];
  int n = 0;
  for (int i = 0; i < symbolCount; i++) {
    lengths[i] = 0;
    if (counts[i]) entries[n++] = {counts[i], u16(i)};
  }
  if (n == 0) return;
  for (int shift = 0;; shift++) {
    if (shift) {
      for (int i = 0; i < n; i++) entries[i].weight = (entries[i].weight >> 1) | 1;
    }
    std::sort(entries, entries + n, [](const Entry& a, const Entry& b) {
      return a.weight != b.weight ? a.weight < b.weight : a.symbol < b.symbol;
    });
    for (int i = 0; i < n; i++) weights[i] = entries[i].weight;
    MinimumRedundancy(weights, n);
    if (int(weights[0]) <= maxLength) break;
  }
  for (int i = 0; i < n; i++) lengths[entries[i].symbol] = u8(weights[i]);
}

void AssignCodes(const u8* lengths, int symbolCount, u16* codes) {
  u32 count[16] = {};
  for (int i = 0; i < symbolCount; i++) count[lengths[i] & 15]++;
  count[0] = 0;
  u32 next[16];
  u32 code = 0;
  for (int len = 1; len < 16; len++) {
    code = (code + count[len - 1]) << 1;
    next[len] = code;
  }
  for (int i = 0; i < symbolCount; i++) {
    u32 len = lengths[i];
    codes[i] = len ? u16(next[len]++) : 0;
  }
}

u64 CodedBits(const u32* counts, const u8* lengths, int symbolCount) {
  u64 bits = 0;
  for (int i = 0; i < symbolCount; i++) {
    if (!counts[i]) continue;
    if (!lengths[i]) return kInfiniteBits;
    bits += u64(counts[i]) * lengths[i];
  }
  return bits;
}
