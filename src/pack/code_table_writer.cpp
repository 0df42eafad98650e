// Run coding of the 404 lengths: an exact shortest path over the positions for given
// code-length code costs, iterated with the code rebuilt from the chosen symbols.
#include "pack/code_table_writer.h"

#include <cstring>

#include "pack/huffman_encoder.h"

namespace {
constexpr int N = lz::kTableSetSize;

struct Op {
  u8 symbol;  // 0..19
  u8 extraBits;
  u8 extra;
};

struct Plan {
  Op ops[N];
  int count = 0;
};

// The value a delta symbol must carry so that (s + previous) mod 16 gives the length.
inline u8 Delta(u8 len, u8 prev) { return u8((len - prev) & 15); }

// Shortest run coding for given per-symbol costs (bits) of the code-length code.
void PlanRuns(const u8* T, const u8* P, const u32* cost, Plan& plan) {
  u32 best[N + 1];
  u16 step[N + 1];  // chosen op at i: 0 single, else run length n (with kind in runKind)
  u8 runKind[N + 1];
  best[N] = 0;
  // Lengths of equal runs starting at i.
  int zeroRun[N + 1], sameRun[N + 1];
  zeroRun[N] = sameRun[N] = 0;
  for (int i = N - 1; i >= 0; i--) {
    zeroRun[i] = T[i] == 0 ? zeroRun[i + 1] + 1 : 0;
    sameRun[i] = (i > 0 && T[i] == T[i - 1]) ? ((i + 1 < N && T[i + 1] == T[i]) ? sameRun[i + 1] + 1 : 1) : 0;
  }
  for (int i = N - 1; i >= 0; i--) {
    u32 b = cost[Delta(T[i], P[i])] + best[i + 1];
    u16 st = 0;
    u8 kind = 0;
    for (int k = 0; k < 2; k++) {
      int run = k == 0 ? zeroRun[i] : sameRun[i];
      if (run < 3) continue;
      if (run > 138) run = 138;
      u32 shortCost = cost[k == 0 ? 18 : 16] + 3, longCost = cost[k == 0 ? 19 : 17] + 7;
      for (int n = 3; n <= run; n++) {
        u32 c = (n <= 10 ? shortCost : longCost) + best[i + n];
        if (c < b) {
          b = c;
          st = u16(n);
          kind = u8(k);
        }
      }
    }
    best[i] = b;
    step[i] = st;
    runKind[i] = kind;
  }
  plan.count = 0;
  for (int i = 0; i < N;) {
    int n = step[i];
    if (n == 0) {
      plan.ops[plan.count++] = {Delta(T[i], P[i]), 0, 0};
      i++;
    } else {
      bool zero = runKind[i] == 0;
      if (n <= 10)
        plan.ops[plan.count++] = {u8(zero ? 18 : 16), 3, u8(n - 3)};
      else
        plan.ops[plan.count++] = {u8(zero ? 19 : 17), 7, u8(n - 11)};
      i += n;
    }
  }
}

// Bits of the 20 code-length code lengths in 4-bit form with the zero-run escape 15, z.
u32 LengthCodeHeaderBits(const u8* cl, BitWriter* out) {
  u32 bits = 0;
  for (int i = 0; i < lz::kLengthCodeSymbols;) {
    if (cl[i] == 0) {
      int run = 0;
      while (i + run < lz::kLengthCodeSymbols && cl[i + run] == 0 && run < 17) run++;
      // A run reaching the end may be coded longer than it is: the decoder stops at 20.
      if (run >= 3 || (i + run == lz::kLengthCodeSymbols && run >= 2)) {
        if (run < 3) run = 3;
        if (out) {
          out->put(15, 4);
          out->put(u32(run - 2), 4);
        }
        bits += 8;
        i += run;
        continue;
      }
    }
    if (out) {
      out->put(cl[i], 4);
      if (cl[i] == 15) out->put(0, 4);
    }
    bits += cl[i] == 15 ? 8 : 4;
    i++;
  }
  return bits;
}

struct Choice {
  Plan plan;
  u8 cl[lz::kLengthCodeSymbols];
  u32 bits = ~0u;
};

void Evaluate(const u8* T, const u8* P, Choice& best) {
  u32 cost[lz::kLengthCodeSymbols];
  for (int i = 0; i < lz::kLengthCodeSymbols; i++) cost[i] = 5;
  Choice cur;
  for (int iter = 0; iter < 3; iter++) {
    PlanRuns(T, P, cost, cur.plan);
    u32 counts[lz::kLengthCodeSymbols] = {};
    for (int j = 0; j < cur.plan.count; j++) counts[cur.plan.ops[j].symbol]++;
    BuildCodeLengths(counts, lz::kLengthCodeSymbols, lz::kMaxCodeLength, cur.cl);
    u32 bits = 2 + LengthCodeHeaderBits(cur.cl, nullptr);
    for (int j = 0; j < cur.plan.count; j++)
      bits += cur.cl[cur.plan.ops[j].symbol] + cur.plan.ops[j].extraBits;
    cur.bits = bits;
    if (bits < best.bits) best = cur;
    for (int i = 0; i < lz::kLengthCodeSymbols; i++) cost[i] = cur.cl[i] ? cur.cl[i] : 15;
  }
}
}  // namespace

u32 EstimateTableBits(const u8* T, const u8* P) {
  // Greedy runs with fixed symbol costs of 4 bits (delta 0 costs 2), both delta and absolute.
  u32 bestBits = ~0u;
  static const u8 kZeros[N] = {};
  for (int mode = 0; mode < 2; mode++) {
    const u8* prev = mode ? P : kZeros;
    u32 bits = 2 + 80;
    for (int i = 0; i < N;) {
      int z = 0;
      while (i + z < N && T[i + z] == 0 && z < 138) z++;
      if (z >= 3) {
        bits += z <= 10 ? 8 : 12;
        i += z;
        continue;
      }
      int r = 0;
      while (i > 0 && i + r < N && T[i + r] == T[i - 1] && r < 138) r++;
      if (r >= 3) {
        bits += r <= 10 ? 8 : 12;
        i += r;
        continue;
      }
      bits += Delta(T[i], prev[i]) == 0 ? 2 : 4;
      i++;
    }
    if (bits < bestBits) bestBits = bits;
  }
  return bestBits;
}

u32 WriteCodeTables(BitWriter& out, const u8* T, const u8* P, bool* usedDelta) {
  static const u8 kZeros[N] = {};
  Choice absolute, delta;
  Evaluate(T, kZeros, absolute);
  Evaluate(T, P, delta);
  bool useDelta = delta.bits < absolute.bits;
  const Choice& c = useDelta ? delta : absolute;
  if (usedDelta) *usedDelta = useDelta;
  out.alignToByte();
  out.put(useDelta ? 1 : 0, 2);  // bit 15 clear: an LZ block; bit 14: deltas
  LengthCodeHeaderBits(c.cl, &out);
  u16 codes[lz::kLengthCodeSymbols];
  AssignCodes(c.cl, lz::kLengthCodeSymbols, codes);
  for (int j = 0; j < c.plan.count; j++) {
    const Op& op = c.plan.ops[j];
    out.put(codes[op.symbol], c.cl[op.symbol]);
    if (op.extraBits) out.put(op.extra, op.extraBits);
  }
  return c.bits;
}
