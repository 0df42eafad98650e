// Compact name encoding by shortest path. Operations and their cost in bits (a 2-bit mode in
// a shared flag byte plus the data bytes):
//   0  unit below 100h                         10
//   1  unit whose high byte is the shared one  10
//   2  any unit                                18
//   3  run of 2..129 units equal to the narrow bytes at the same positions, sign-extended  10
//   3+ run of 2..129 units: high byte, narrow byte + a constant correction (mod 256)       18
// Runs may only cover positions where the narrow name has bytes: past it the decoder would
// read the terminator and the encoding itself.
#include "pack/compact_name_encoder.h"

#include <algorithm>
#include <array>
#include <climits>

namespace {

constexpr size_t kMaxRun = 129;
constexpr size_t kMaxUnits = 1023;

struct Op {
  u8 mode;
  u8 length;      // units covered
  u8 correction;  // corrected runs
  bool corrected;
};

struct Plan {
  std::vector<Op> ops;
  size_t bits = 0;
};

char16_t SignExtended(u8 b) { return char16_t(b >= 0x80 ? 0xFF00 | b : b); }

Plan PlanFor(std::string_view narrow, std::u16string_view wide, u32 high) {
  const size_t n = wide.size();
  std::vector<size_t> cost(n + 1, SIZE_MAX);
  std::vector<Op> via(n + 1);
  cost[0] = 0;
  auto relax = [&](size_t from, size_t to, size_t bits, Op op) {
    if (cost[from] + bits < cost[to]) {
      cost[to] = cost[from] + bits;
      via[to] = op;
    }
  };
  for (size_t o = 0; o < n; o++) {
    if (cost[o] == SIZE_MAX) continue;
    u32 w = wide[o];
    if (w < 0x100)
      relax(o, o + 1, 10, Op{0, 1, 0, false});
    else if ((w >> 8) == high)
      relax(o, o + 1, 10, Op{1, 1, 0, false});
    else
      relax(o, o + 1, 18, Op{2, 1, 0, false});

    size_t plain = 0;
    while (o + plain < n && o + plain < narrow.size() && plain < kMaxRun &&
           SignExtended(u8(narrow[o + plain])) == wide[o + plain])
      plain++;
    for (size_t len = 2; len <= plain; len++) relax(o, o + len, 10, Op{3, u8(len), 0, false});

    if (o < narrow.size() && (w >> 8) == high) {
      u8 corr = u8(w - u8(narrow[o]));
      size_t run = 0;
      while (o + run < n && o + run < narrow.size() && run < kMaxRun &&
             (u32(wide[o + run]) >> 8) == high && u8(wide[o + run] - u8(narrow[o + run])) == corr)
        run++;
      for (size_t len = 2; len <= run; len++) relax(o, o + len, 18, Op{3, u8(len), corr, true});
    }
  }
  Plan plan;
  plan.bits = cost[n];
  for (size_t o = n; o > 0;) {
    const Op& op = via[o];
    plan.ops.push_back(op);
    o -= op.length;
  }
  std::reverse(plan.ops.begin(), plan.ops.end());
  return plan;
}

// The high bytes worth trying: the most frequent ones among units above FFh.
std::vector<u32> HighCandidates(std::u16string_view wide) {
  std::array<u32, 256> count{};
  for (char16_t c : wide)
    if (c >= 0x100) count[c >> 8]++;
  std::vector<u32> highs;
  for (u32 h = 1; h < 256; h++)
    if (count[h]) highs.push_back(h);
  std::stable_sort(highs.begin(), highs.end(), [&](u32 a, u32 b) { return count[a] > count[b]; });
  if (highs.size() > 4) highs.resize(4);
  if (highs.empty()) highs.push_back(0);
  return highs;
}

}  // namespace

std::vector<u8> EncodeCompactName(std::string_view narrow, std::u16string_view wide) {
  if (wide.size() > kMaxUnits) wide = wide.substr(0, kMaxUnits);
  Plan best;
  u32 bestHigh = 0;
  bool first = true;
  for (u32 high : HighCandidates(wide)) {
    Plan p = PlanFor(narrow, wide, high);
    if (first || p.bits < best.bits) {
      best = std::move(p);
      bestHigh = high;
      first = false;
    }
  }

  std::vector<u8> out;
  out.push_back(u8(bestHigh));
  size_t flagAt = 0;
  size_t o = 0;
  for (size_t k = 0; k < best.ops.size(); k++) {
    const Op& op = best.ops[k];
    if (k % 4 == 0) {
      flagAt = out.size();
      out.push_back(0);
    }
    out[flagAt] |= u8(op.mode << (6 - 2 * (k % 4)));
    u32 w = wide[o];
    switch (op.mode) {
      case 0:
      case 1:
        out.push_back(u8(w));
        break;
      case 2:
        out.push_back(u8(w));
        out.push_back(u8(w >> 8));
        break;
      default:
        if (op.corrected) {
          out.push_back(u8(0x80 | (op.length - 2)));
          out.push_back(op.correction);
        } else {
          out.push_back(u8(op.length - 2));
        }
        break;
    }
    o += op.length;
  }
  return out;
}
