// Parsing. Prices are in 1/16 bit. The lazy parser scores a candidate by the literal bits it
// saves minus its own price; the optimal parser relaxes, position by position, the cheapest
// known way to reach each later position (a literal, a repeat-distance match of every
// length, and every length of every tree match), carrying the coder state along the best
// path, and cuts the path where no match crosses the furthest point reached.
#include "pack/lz_parser.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Price of anything that cannot be coded; two such prices still add up within a u32, so
// unreachable entries only ever compare as worse.
constexpr u32 kInfinite = 0x3FFFFFFF;
// optimalPass stops expanding a run after this many positions, and nodes_ is sized from it.
constexpr u32 kOptSpan = 4096;             // positions per shortest-path run
constexpr u32 kOptStretch = 1u << 20;      // positions whose tree matches are kept at once
// Offsets of the four tables within the 404 counters: main at 0, distance at 299, low-distance at
// 359 and repeat length at 376.
constexpr int kDist = lz::kMainSymbols, kLow = kDist + lz::kDistanceSymbols,
              kRep = kLow + lz::kLowDistanceSymbols;
}  // namespace

// Level 1 has lazySteps 0 and so parses greedily; any level not listed, 3 among them, gets the
// default hash-chain settings with two look-ahead steps.
LevelParams ParamsForLevel(int level) {
  switch (level) {
    case 1: return {MatchFinder::Kind::HashChain, 16, 4, 24, 0, 0};
    case 2: return {MatchFinder::Kind::HashChain, 18, 16, 48, 1, 0};
    case 4: return {MatchFinder::Kind::BinaryTree, 20, 24, 64, 0, 1};
    case 5: return {MatchFinder::Kind::BinaryTree, 20, 96, 192, 0, 2};
    default: return {MatchFinder::Kind::HashChain, 20, 32, 128, 2, 0};
  }
}

// Flat estimates for the first stretch: literals cost 8 bits, other main symbols 10, symbol 258
// costs 5 and repeat index k costs 5 + k; repeat-length prices rise one bit every four slots.
void PriceModel::setDefaults() {
  for (int i = 0; i < 299; i++) main[i] = 16 * 10;
  for (int i = 0; i < 256; i++) main[i] = 16 * 8;
  main[lz::kSymLastMatch] = 16 * 5;
  for (int k = 0; k < 4; k++) main[lz::kSymRepeat0 + k] = u32(16 * (5 + k));
  for (int i = 0; i < 60; i++) distance[i] = 16 * 6;
  for (int i = 0; i < 17; i++) low[i] = 16 * 4;
  for (int i = 0; i < 28; i++) repeatLength[i] = u32(16 * (3 + i / 4));
  derive();
}

// Each table is normalised by its own total: a symbol costs -log2(count / total) bits, clamped to
// 1..16, times 16. A count of 1 in 1024 gives 160; an unused symbol counts as 0.3, about 187, so
// it stays usable. A table with no counts keeps its previous prices.
void PriceModel::fromCounts(const u32* counts) {
  auto fill = [](const u32* c, int n, u32* price) {
    u64 total = 0;
    for (int i = 0; i < n; i++) total += c[i];
    if (!total) return;
    double t = double(total);
    for (int i = 0; i < n; i++) {
      double p = -std::log2((c[i] ? double(c[i]) : 0.3) / t);
      price[i] = u32(std::clamp(p, 1.0, 16.0) * 16.0);
    }
  };
  fill(counts, 299, main);
  fill(counts + kDist, 60, distance);
  fill(counts + kLow, 17, low);
  fill(counts + kRep, 28, repeatLength);
  derive();
}

// Stores the slot symbol plus 16 per extra bit for each length, so the parsers index prices
// directly; must rerun whenever main or repeatLength changes.
void PriceModel::derive() {
  const lz::FormatTables& t = lz::Tables();
  for (u32 lc = 0; lc < 256; lc++) {
    u32 s = lz::LengthSlot(lc);
    longLength[lc] = main[lz::kSymLongMatch0 + s] + 16 * t.lengthExtraBits[s];
  }
  repLength[0] = repLength[1] = kInfinite;
  for (u32 len = 2; len < 258; len++) {
    u32 s = lz::LengthSlot(len - 2);
    repLength[len] = repeatLength[s] + 16 * t.lengthExtraBits[s];
  }
}

// Example: distance 40 is code 39 in slot 10, base 32, four extra bits, so it costs distance[10]
// plus low[7] and no raw bits. Slots up to 9 carry at most three extra bits and send them raw;
// above 9, n - 4 cannot wrap.
u32 PriceModel::distancePrice(u32 d) const {
  const lz::FormatTables& t = lz::Tables();
  u32 slot = lz::DistanceSlot(d), n = t.distanceExtraBits[slot];
  if (slot <= 9) return distance[slot] + 16 * n;
  return distance[slot] + 16 * (n - 4) + low[(d - 1 - t.distanceBase[slot]) & 15];
}

// Replays the tokens through its own copy of the state, so each match is counted under the code
// classify picks; Invalid matches and filter records count nothing, and one block-end symbol is
// added.
void CountSymbols(const Token* tokens, size_t n, LzCoderState state, u32* counts) {
  const lz::FormatTables& t = lz::Tables();
  for (size_t i = 0; i < n; i++) {
    const Token& tk = tokens[i];
    if (tk.kind == Token::kLiteral) {
      counts[tk.literal]++;
      continue;
    }
    if (tk.kind != Token::kMatch) continue;
    MatchCode c = state.classify(tk.length, tk.distance);
    switch (c.kind) {
      case MatchKind::LastMatch: counts[lz::kSymLastMatch]++; break;
      case MatchKind::Repeat:
        counts[lz::kSymRepeat0 + c.repeatIndex]++;
        counts[kRep + lz::LengthSlot(tk.length - 2u)]++;
        break;
      case MatchKind::Short: counts[lz::kSymShortMatch0 + t.shortSlotOf[tk.distance - 1]]++; break;
      case MatchKind::Long: {
        u32 lc = tk.length - 3u - lz::LengthBonus(tk.distance);
        counts[lz::kSymLongMatch0 + lz::LengthSlot(lc)]++;
        u32 slot = lz::DistanceSlot(tk.distance);
        counts[kDist + slot]++;
        if (slot > 9) counts[kLow + ((tk.distance - 1 - t.distanceBase[slot]) & 15)]++;
        break;
      }
      default: break;
    }
    state.apply(c, tk.length, tk.distance);
  }
  counts[lz::kSymBlockEnd]++;
}

LzParser::LzParser(const LevelParams& params) : params_(params) {
  prices_.setDefaults();
  if (params.finder == MatchFinder::Kind::BinaryTree) nodes_.resize(kOptSpan + lz::kMaxMatch + 2);
}

// The new tokens, from index first on, are counted from the starting state and price the next
// call, so each stretch is priced by the statistics of the one before it.
void LzParser::parse(MatchFinder& mf, u32 from, u32 to, const LzCoderState& state,
                     std::vector<Token>& out) {
  size_t first = out.size();
  if (params_.finder == MatchFinder::Kind::BinaryTree)
    parseOptimal(mf, from, to, state, out);
  else
    parseLazy(mf, from, to, state, out);
  u32 counts[lz::kTableSetSize] = {};
  CountSymbols(out.data() + first, out.size() - first, state, counts);
  prices_.fromCounts(counts);
  havePrices_ = true;
}

namespace {
// Gain is in 1/16 bit and starts at 0, so only a candidate that saves bits is kept; length 0 means
// none.
struct Candidate {
  u32 length = 0, distance = 0;
  i32 gain = 0;
};

// Prices one match the way the writer would code it under st; Invalid codes give kInfinite, so
// callers drop them.
u32 MatchPrice(const PriceModel& pm, const LzCoderState& st, u32 len, u32 dist) {
  MatchCode c = st.classify(len, dist);
  switch (c.kind) {
    case MatchKind::LastMatch: return pm.main[lz::kSymLastMatch];
    case MatchKind::Repeat: return pm.main[lz::kSymRepeat0 + c.repeatIndex] + pm.repLength[len];
    case MatchKind::Short: {
      u32 s = lz::Tables().shortSlotOf[dist - 1];
      return pm.main[lz::kSymShortMatch0 + s] + 16 * lz::Tables().shortExtraBits[s];
    }
    case MatchKind::Long:
      return pm.longLength[len - 3 - lz::LengthBonus(dist)] + pm.distancePrice(dist);
    default: return kInfinite;
  }
}
}  // namespace

void LzParser::parseLazy(MatchFinder& mf, u32 from, u32 to, LzCoderState st,
                         std::vector<Token>& out) {
  // The mean literal price, capped at 9 bits (144), is what a match saves per byte: with litAvg
  // 128, a 4-byte match priced 200 has gain 4 * 128 - 200 = 312.
  u32 litAvg = 0;
  for (int i = 0; i < 256; i++) litAvg += prices_.main[i];
  litAvg = std::min<u32>(litAvg / 256, 16 * 9);
  const u32 nice = mf.niceLength();
  // First position not yet given to the finder; findLongest inserts the position it searches, and
  // positions skipped inside a match are inserted after it.
  u32 inserted = from;
  // Finder results of the last few positions searched: a look-ahead that loses keeps them
  // for the position where the next token starts.
  struct Found {
    u32 pos = 0, length = 0, distance = 0;
  } found[4];
  auto finderAt = [&](u32 pos) -> Found {
    for (const Found& f : found)
      if (f.pos == pos) return f;
    Found f{pos, 0, 0};
    // Only the next uninserted position can be searched; any earlier position not in the cache
    // offers no finder match, only repeat distances.
    if (pos == inserted) {
      f.length = mf.findLongest(pos, &f.distance);
      inserted = pos + 1;
    }
    found[pos & 3] = f;
    return f;
  };

  auto best = [&](u32 pos) {
    Candidate c;
    u32 limit = std::min(lz::kMaxMatch, to - pos);
    auto consider = [&](u32 len, u32 dist) {
      u32 price = MatchPrice(prices_, st, len, dist);
      if (price >= kInfinite) return;
      i32 gain = i32(len * litAvg) - i32(price);
      if (gain > c.gain) c = {len, dist, gain};
    };
    if (limit >= 2) {
      for (int k = 0; k < 4; k++) {
        u32 d = st.recent[k];
        if (!d || !mf.usable(pos, pos - d)) continue;
        u32 len = mf.matchLength(pos, pos - d, limit);
        if (len < 2) continue;
        // For the most recent distance, also try exactly the last length, which classify codes as
        // symbol 258.
        if (k == 0 && st.lastLength >= 2 && st.lastLength <= len) consider(st.lastLength, d);
        consider(len, d);
      }
    }
    Found f = finderAt(pos);
    if (f.length >= 2) consider(std::min(f.length, limit), f.distance);
    return c;
  };

  u32 pos = from;
  while (pos < to) {
    Candidate c0 = best(pos);
    if (c0.length == 0) {
      out.push_back(Token::Literal(*mf.at(pos)));
      pos++;
      continue;
    }
    // Defer the match while the next position offers a better one (and, at level 3, the one
    // after that by a clear margin).
    while (params_.lazySteps > 0 && c0.length < nice && pos + 1 < to) {
      Candidate c1 = best(pos + 1);
      // Defer for at least one bit (16) more gain; looking two steps ahead needs three bits (48),
      // since two literals are emitted for it.
      if (c1.gain > c0.gain + 16) {
        out.push_back(Token::Literal(*mf.at(pos)));
        pos++;
        c0 = c1;
        continue;
      }
      if (params_.lazySteps > 1 && pos + 2 < to) {
        Candidate c2 = best(pos + 2);
        if (c2.gain > c0.gain + 48) {
          out.push_back(Token::Literal(*mf.at(pos)));
          out.push_back(Token::Literal(*mf.at(pos + 1)));
          pos += 2;
          c0 = c2;
          continue;
        }
      }
      break;
    }
    out.push_back(Token::Match(c0.length, c0.distance));
    st.apply(st.classify(c0.length, c0.distance), c0.length, c0.distance);
    u32 endPos = pos + c0.length;
    for (u32 p = std::max(inserted, pos + 1); p < endPos; p++) mf.insert(p);
    inserted = std::max(inserted, endPos);
    pos = endPos;
  }
}

// Each stretch is searched once with findAll, which also inserts every position into the tree; the
// pairs for p run from pairStart_[p - s] to pairStart_[p - s + 1]. Passes before the last only
// refit the prices through scratch; the last writes to out and advances st.
void LzParser::parseOptimal(MatchFinder& mf, u32 from, u32 to, LzCoderState st,
                            std::vector<Token>& out) {
  MatchPair tmp[MatchFinder::kMaxPairs];
  for (u32 s = from; s < to;) {
    u32 e = to - s > kOptStretch ? s + kOptStretch : to;
    pairStart_.resize(e - s + 1);
    pairs_.clear();
    for (u32 p = s; p < e; p++) {
      pairStart_[p - s] = u32(pairs_.size());
      u32 n = mf.findAll(p, tmp);
      pairs_.insert(pairs_.end(), tmp, tmp + n);
    }
    pairStart_[e - s] = u32(pairs_.size());
    // Without earlier prices, one extra pass fits them to this stretch first: level 4 runs two
    // passes on its first stretch and one afterwards.
    int passes = params_.passes + (havePrices_ ? 0 : 1);
    for (int pass = 0; pass < passes; pass++) {
      LzCoderState trial = st;
      if (pass + 1 < passes) {
        std::vector<Token> scratch;
        optimalPass(mf, s, e, trial, scratch);
        u32 counts[lz::kTableSetSize] = {};
        CountSymbols(scratch.data(), scratch.size(), st, counts);
        prices_.fromCounts(counts);
        havePrices_ = true;
      } else {
        optimalPass(mf, s, e, st, out);
      }
    }
    s = e;
  }
}

// nodes_[i] holds the cheapest known way to reach p + i, with from the node it came from and
// length 0 for a literal. Every edge goes forward, so a node's price is final when the loop
// reaches it, and only then is its coder state rebuilt from its predecessor.
void LzParser::optimalPass(MatchFinder& mf, u32 s, u32 e, LzCoderState& st,
                           std::vector<Token>& out) {
  const u32 nice = mf.niceLength();
  const PriceModel& pm = prices_;
  std::vector<Token> path;
  u32 p = s;
  while (p < e) {
    // Skip the search machinery where nothing matches.
    u32 limit0 = std::min(lz::kMaxMatch, e - p);
    // Positions with no tree pair and no repeat distance matching two bytes are emitted as
    // literals without a search.
    bool any = pairStart_[p - s + 1] > pairStart_[p - s] && limit0 >= 2;
    if (!any && limit0 >= 2) {
      for (int k = 0; k < 4 && !any; k++) {
        u32 d = st.recent[k];
        any = d && mf.usable(p, p - d) && mf.matchLength(p, p - d, 2) == 2;
      }
    }
    if (!any) {
      out.push_back(Token::Literal(*mf.at(p)));
      p++;
      continue;
    }
    nodes_[0].price = 0;
    nodes_[0].state = st;
    u32 lastPos = 0;
    auto relax = [&](u32 i, u32 price, u32 from, u32 len, u32 dist) {
      Node& n = nodes_[i];
      if (price < n.price) {
        n.price = price;
        n.from = from;
        n.length = len;
        n.distance = dist;
      }
    };
    auto extend = [&](u32 to) {
      for (u32 i = lastPos + 1; i <= to; i++) nodes_[i].price = kInfinite;
      if (to > lastPos) lastPos = to;
    };
    for (u32 cur = 0;; cur++) {
      if (cur > 0) {
        if (cur >= lastPos) break;
        Node& n = nodes_[cur];
        n.state = nodes_[n.from].state;
        if (n.length) n.state.apply(n.state.classify(n.length, n.distance), n.length, n.distance);
      }
      const Node& node = nodes_[cur];
      const LzCoderState& cs = node.state;
      u32 pos = p + cur;
      u32 limit = std::min(lz::kMaxMatch, e - pos);
      u32 base = node.price;
      u32 longest = 0, longestDist = 0;
      if (limit >= 2) {
        // Repeat distances and the last match.
        for (int k = 0; k < 4; k++) {
          u32 d = cs.recent[k];
          if (!d || !mf.usable(pos, pos - d)) continue;
          bool dup = false;
          // classify picks the lowest index holding a distance, so a later duplicate would never
          // be written with its own index.
          for (int j = 0; j < k; j++) dup |= cs.recent[j] == d;
          if (dup) continue;
          u32 len = mf.matchLength(pos, pos - d, limit);
          if (len < 2) continue;
          extend(cur + len);
          u32 sym = pm.main[lz::kSymRepeat0 + k];
          for (u32 l = 2; l <= len; l++) {
            u32 price = (k == 0 && l == cs.lastLength) ? pm.main[lz::kSymLastMatch]
                                                       : sym + pm.repLength[l];
            relax(cur + l, base + price, cur, l, d);
          }
          if (len > longest) longest = len, longestDist = d;
        }
        // Tree matches, each length priced with the nearest distance that reaches it.
        u32 prevLen = 1;
        const MatchPair* pp = pos < e ? &pairs_[pairStart_[pos - s]] : nullptr;
        const MatchPair* pend = pos < e ? &pairs_[0] + pairStart_[pos - s + 1] : nullptr;
        for (; pp != pend; ++pp) {
          u32 len = std::min(pp->length, limit), d = pp->distance;
          // Pairs arrive in rising length; after clamping to limit, a pair no longer than the one
          // before adds no new lengths.
          if (len <= prevLen) continue;
          bool isRep = d == cs.recent[0] || d == cs.recent[1] || d == cs.recent[2] ||
                       d == cs.recent[3];
          if (!isRep) {
            // Shortest codable length: 2 within 256 through the short code, otherwise 3 plus the
            // bonus, so at distance 3000h lengths below 4 are skipped.
            u32 minLen = d <= lz::kShortMaxDistance ? 2 : 3 + lz::LengthBonus(d);
            u32 l = std::max(prevLen + 1, minLen);
            if (l <= len) extend(cur + len);
            if (l == 2) {
              relax(cur + 2, base + MatchPrice(pm, cs, 2, d), cur, 2, d);
              l = std::max(3u, minLen = 3 + lz::LengthBonus(d));
            }
            if (l <= len) {
              u32 dp = pm.distancePrice(d);
              u32 bonus = lz::LengthBonus(d);
              for (; l <= len; l++) relax(cur + l, base + dp + pm.longLength[l - 3 - bonus], cur, l, d);
            }
          }
          if (len > longest) longest = len, longestDist = d;
          prevLen = len;
        }
      }
      // A nice-length match ends the run: its end node is overwritten rather than relaxed and
      // lastPos moves to it, so the walk-back takes that match.
      if (longest >= nice || cur >= kOptSpan) {
        if (longest >= nice) {
          // Long enough: take it without looking further.
          extend(cur + longest);
          Node& n = nodes_[cur + longest];
          n.from = cur;
          n.length = longest;
          n.distance = longestDist;
          lastPos = cur + longest;
        }
        break;
      }
      if (cur + 1 > lastPos) extend(cur + 1);
      relax(cur + 1, base + pm.main[*mf.at(pos)], cur, 0, 0);
    }
    // Walk back from the furthest point.
    path.clear();
    // The from links lead back to node 0, giving the tokens in reverse order.
    for (u32 i = lastPos; i > 0;) {
      const Node& n = nodes_[i];
      path.push_back(n.length ? Token::Match(n.length, n.distance)
                              : Token::Literal(*mf.at(p + n.from)));
      i = n.from;
    }
    // Replayed forward so st becomes the coder state after the run, where the next run starts.
    for (size_t i = path.size(); i-- > 0;) {
      const Token& t = path[i];
      if (t.kind == Token::kMatch) st.apply(st.classify(t.length, t.distance), t.length, t.distance);
      out.push_back(t);
    }
    p += lastPos;
  }
}
