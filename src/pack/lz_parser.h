// LzParser: chooses the tokens for a stretch of input held by a MatchFinder. Levels 1-3 parse
// greedily or lazily over hash chains with a fixed bit estimate; levels 4-5 search binary
// trees and run a shortest-path parse priced by the code lengths the block writer is likely
// to use (statistics of the previous stretch, and at level 5 a second pass over the same
// stretch). All levels try the four repeat distances and the last match at every position.
#pragma once
#include <vector>

#include "base/types.h"
#include "pack/lz_state.h"
#include "pack/lz_token.h"
#include "pack/match_finder.h"

struct LevelParams {
  MatchFinder::Kind finder;
  u32 hashBits;
  u32 depth;
  u32 niceLength;
  int lazySteps;  // hash-chain levels: positions looked ahead for a better match
  int passes;     // tree levels: optimal-parse passes per stretch
};
LevelParams ParamsForLevel(int level);

// Prices in 1/16 bit of every symbol kind, from symbol counts.
struct PriceModel {
  u32 main[299], distance[60], low[17], repeatLength[28];
  u32 longLength[256];  // by length code 0..255 (slot price plus extra bits)
  u32 repLength[258];   // by match length 2..257
  void setDefaults();
  void fromCounts(const u32* counts);  // the 404 counters of one table set
  void derive();
  u32 distancePrice(u32 distance) const;
};

class LzParser {
 public:
  explicit LzParser(const LevelParams& params);
  // Tokens for [from, to); `state` is the coder state at `from`.
  void parse(MatchFinder& mf, u32 from, u32 to, const LzCoderState& state,
             std::vector<Token>& out);

 private:
  void parseLazy(MatchFinder& mf, u32 from, u32 to, LzCoderState state, std::vector<Token>& out);
  void parseOptimal(MatchFinder& mf, u32 from, u32 to, LzCoderState state,
                    std::vector<Token>& out);
  void optimalPass(MatchFinder& mf, u32 from, u32 to, LzCoderState& state,
                   std::vector<Token>& out);

  LevelParams params_;
  PriceModel prices_;
  bool havePrices_ = false;
  // Binary-tree matches of the stretch being parsed: per position an offset into pairs_.
  std::vector<u32> pairStart_;
  std::vector<MatchPair> pairs_;
  struct Node {
    u32 price;
    u32 from;
    u32 length;  // 0: literal
    u32 distance;
    LzCoderState state;
  };
  std::vector<Node> nodes_;
};

// Counts the symbols `tokens` would produce from `state` (the 404 counters of a table set).
void CountSymbols(const Token* tokens, size_t n, LzCoderState state, u32* counts);
