/*
 * Implements the PPM model's setup, its per-symbol coding steps and its update, all working on
 * records addressed by offsets into the SubAllocator block. RestartModel builds a root context
 * that holds all 256 symbols at frequency 1. Each symbol is then coded by a Binary* or First* step
 * in the current context, by Masked* steps in suffix contexts reached through EscapeToSuffix, and
 * finally by FinishSymbol. FinishSymbol either moves straight to a successor context or calls
 * UpdateModel, which adds the symbol to the contexts that escaped and builds successor chains with
 * CreateSuccessors. The steps share foundState_, minContext_, maxContext_ and orderFall_, and use
 * charMask_ together with escCount_ to mark excluded symbols. When the update fails, the model
 * restarts and escCount_ is set to 0, so that FinishSymbol clears the mask.
 */
#include "unpack/ppm_model.h"

#include <array>

namespace {

constexpr u32 kStateSize = 6;
// Adaptation rate of the binary estimators: Mean takes about 1/128 of a value, so that (8192 + 32)
// >> 7 = 64.
constexpr u32 kPeriodBits = 7;
constexpr u32 kInterval = 1u << kPeriodBits;

// Initial escape estimates of binary contexts, by column mod 8.
constexpr u16 kInitBinEsc[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x64A1, 0x5ABC, 0x6632, 0x6051};
// Escape-initialisation value after a binary escape, by the updated probability >> 10.
constexpr u8 kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};

// Suffix state count - 1 -> binary-context column: 0, 2, 4 for 2..10 states, 6 above.
constexpr std::array<u8, 256> MakeNs2BsIndex() {
  std::array<u8, 256> t{};
  t[0] = 0;
  t[1] = 2;
  for (int i = 2; i < 11; i++) t[size_t(i)] = 4;
  for (int i = 11; i < 256; i++) t[size_t(i)] = 6;
  return t;
}
// Unmasked state count - 1 -> SEE row: 0, 1, 2, then value v (3..24) repeated v - 2 times.
constexpr std::array<u8, 256> MakeNs2Index() {
  std::array<u8, 256> t{};
  int i = 0;
  for (; i < 3; i++) t[size_t(i)] = u8(i);
  // Runs of length 1, 2, 3 and so on for the values 3, 4, 5 and so on. Value 24 therefore starts
  // at index 234, and its run of 22 ends exactly at 255, so no row beyond see_'s 25 rows is
  // produced.
  for (int value = 3, run = 1; i < 256; value++, run++)
    for (int k = 0; k < run && i < 256; k++) t[size_t(i++)] = u8(value);
  return t;
}
// Symbols 40h and above set the high-bits flag.
constexpr std::array<u8, 256> MakeHb2Flag() {
  std::array<u8, 256> t{};
  // The value 8 is a column offset. With it, a SEE column stays at most 1 + 2 + 4 + 8 = 15, below
  // 16, and a binary column at most 1 + 6 + 8 + 16 + 32 = 63, below 64.
  for (int i = 0x40; i < 256; i++) t[size_t(i)] = 8;
  return t;
}
constexpr auto kNs2BsIndex = MakeNs2BsIndex();
constexpr auto kNs2Index = MakeNs2Index();
constexpr auto kHb2Flag = MakeHb2Flag();
static_assert(kNs2Index[3] == 3 && kNs2Index[5] == 4 && kNs2Index[6] == 5 &&
              kNs2Index[233] == 23 && kNs2Index[234] == 24 && kNs2Index[255] == 24);

// Mean of an adaptive 14-bit estimator.
constexpr u32 Mean(u32 v) { return (v + (1u << (kPeriodBits - 2))) >> kPeriodBits; }

// Bounds the successor list of CreateSuccessors; a consistent model needs at most MaxOrder.
constexpr int kMaxChain = 256;

}  // namespace

void PpmModel::StartModel(u32 memoryBytes, int maxOrder) {
  alloc_.Reserve(memoryBytes);
  // Starts at 1 so that the zeroed charMask_ entries match no symbol.
  escCount_ = 1;
  maxOrder_ = maxOrder;
  RestartModel();
  dummySee_.shift = u8(kPeriodBits);
  dummySee_.sum = 0;
  // For this SEE context shift is 7, so Update never changes it. MakeEscFreq uses it for 256-state
  // contexts and fixes their escape frequency at 1.
  dummySee_.count = 64;
}

// The block is copied whole, so every offset held in the scalars stays meaningful in the copy.
void PpmModel::CopyFrom(const PpmModel& other) {
  alloc_.CopyFrom(other.alloc_);
  coder_ = other.coder_;
  minContext_ = other.minContext_;
  maxContext_ = other.maxContext_;
  foundState_ = other.foundState_;
  orderFall_ = other.orderFall_;
  maxOrder_ = other.maxOrder_;
  runLength_ = other.runLength_;
  initRL_ = other.initRL_;
  prevSuccess_ = other.prevSuccess_;
  hiBitsFlag_ = other.hiBitsFlag_;
  initEsc_ = other.initEsc_;
  numMasked_ = other.numMasked_;
  escCount_ = other.escCount_;
  std::memcpy(charMask_, other.charMask_, sizeof charMask_);
  std::memcpy(binSumm_, other.binSumm_, sizeof binSumm_);
  std::memcpy(see_, other.see_, sizeof see_);
  dummySee_ = other.dummySee_;
}

void PpmModel::FreeMemory() {
  alloc_.Release();
  minContext_ = maxContext_ = foundState_ = 0;
}

void PpmModel::RestartModel() {
  ClearMask();
  alloc_.Init();
  // This gives -7 for order 6 and -13 for order 12 or above. A negative runLength_ adds 0x20 to
  // the binary column, because (runLength_ >> 26) & 0x20 is 32 for any negative value.
  initRL_ = -(maxOrder_ < 12 ? maxOrder_ : 12) - 1;
  // The root comes first (the top unit), then its 256 states (from the bottom).
  u32 root = alloc_.AllocContext();
  SetSuffix(root, 0);
  minContext_ = maxContext_ = root;
  orderFall_ = maxOrder_;
  SetNumStats(root, 256);
  // The 256 frequencies of 1, plus 1 for the escape.
  SetSumFreq(root, 257);
  // Two 6-byte states fit one unit, so 128 units hold all 256 states.
  u32 stats = alloc_.AllocUnits(128);
  SetStats(root, stats);
  u8* m = Mem();
  for (u32 s = 0; s < 256; s++) {
    u32 state = stats + s * kStateSize;
    m[state] = u8(s);
    m[state + 1] = 1;
    SetSuccessor(state, 0);
  }
  // Before the first symbol is coded, BinaryProbability and FirstEscape read Symbol(foundState_);
  // pointing it at a real state gives them a defined symbol.
  foundState_ = stats;
  runLength_ = initRL_;
  prevSuccess_ = 0;
  for (u32 i = 0; i < 128; i++)
    for (u32 k = 0; k < 64; k++) binSumm_[i][k] = u16(kBinScale - kInitBinEsc[k & 7] / (i + 2));
  for (u32 i = 0; i < 25; i++)
    for (SeeContext& see : see_[i]) see = SeeContext{u16((5 * i + 10) << 3), 3, 4};
}

u32 PpmModel::FindState(u32 ctx, u32 symbol) const {
  u32 n = NumStats(ctx);
  u32 state = Stats(ctx);
  const u8* m = Mem();
  for (u32 i = 0; i < n; i++, state += kStateSize)
    if (m[state] == symbol) return state;
  return 0;
}

// ---- Coding steps ------------------------------------------------------------------------

u16* PpmModel::BinaryProbability(u32 ctx) {
  u32 state = OneState(ctx);
  // foundState_ still refers to the previous symbol here.
  hiBitsFlag_ = kHb2Flag[Symbol(foundState_)];
  u32 column = prevSuccess_ + kNs2BsIndex[(NumStats(Suffix(ctx)) - 1) & 255] + hiBitsFlag_ +
               2 * kHb2Flag[Symbol(state)] + ((runLength_ >> 26) & 0x20);
  // BinaryHit caps Freq at 128, so the row is at most 127.
  return &binSumm_[(Freq(state) - 1) & 127][column];
}

void PpmModel::BinaryHit(u32 ctx, u16* slot) {
  u32 state = OneState(ctx);
  foundState_ = state;
  u32 freq = Freq(state);
  if (freq < 128) SetFreq(state, freq + 1);
  u32 v = *slot;
  *slot = u16(v + kInterval - Mean(v));
  prevSuccess_ = 1;
  runLength_++;
}

void PpmModel::BinaryEscape(u32 ctx, u16* slot) {
  u32 v = *slot;
  *slot = u16(v - Mean(v));
  // The slot stays below 2^14, so the shift gives an index from 0 to 15.
  initEsc_ = kExpEscape[*slot >> 10];
  numMasked_ = 1;
  charMask_[Symbol(OneState(ctx))] = escCount_;
  prevSuccess_ = 0;
  foundState_ = 0;
}

void PpmModel::FirstHitAtZero(u32 ctx, u32 scale) {
  u32 state = Stats(ctx);
  u32 freq = Freq(state);
  // Counts as a success when the first state held more than half of the coded scale.
  prevSuccess_ = 2 * freq > scale ? 1 : 0;
  runLength_ += i32(prevSuccess_);
  SetFreq(state, freq + 4);
  SetSumFreq(ctx, SumFreq(ctx) + 4);
  foundState_ = state;
  if (freq + 4 > u32(kMaxFreq)) Rescale(ctx);
}

void PpmModel::FirstHit(u32 ctx, u32 state) {
  prevSuccess_ = 0;
  SetFreq(state, Freq(state) + 4);
  SetSumFreq(ctx, SumFreq(ctx) + 4);
  foundState_ = state;
  // States are kept in descending frequency order, one swap at a time. A rescale is checked only
  // when the state moved.
  if (Freq(state) > Freq(state - kStateSize)) {
    SwapStates(state, state - kStateSize);
    foundState_ = state - kStateSize;
    if (Freq(foundState_) > u32(kMaxFreq)) Rescale(ctx);
  }
}

void PpmModel::FirstEscape(u32 ctx) {
  hiBitsFlag_ = kHb2Flag[Symbol(foundState_)];
  prevSuccess_ = 0;
  u32 n = NumStats(ctx);
  u32 state = Stats(ctx);
  const u8* m = Mem();
  for (u32 i = 0; i < n; i++, state += kStateSize) charMask_[m[state]] = escCount_;
  numMasked_ = n;
  foundState_ = 0;
}

bool PpmModel::EscapeToSuffix() {
  u32 ctx = minContext_;
  for (int steps = 0; steps < kMaxChain; steps++) {
    orderFall_++;
    ctx = Suffix(ctx);
    if (!ValidRef(ctx)) return false;
    // Each step raises orderFall_. The walk stops at the first suffix that has states not yet
    // masked. The root's suffix 0 fails ValidRef, and kMaxChain stops a cyclic chain.
    if (NumStats(ctx) != numMasked_) {
      minContext_ = ctx;
      return true;
    }
  }
  return false;
}

PpmModel::SeeContext* PpmModel::MakeEscFreq(u32 ctx, u32& escFreq) {
  u32 n = NumStats(ctx);
  if (n == 256) {
    escFreq = 1;
    return &dummySee_;
  }
  u32 unmasked = n - numMasked_;
  // The column adds 1 when few states are unmasked relative to the suffix, 2 when the sum is low,
  // 4 when most states are masked, and 8 for high bits.
  u32 column = (i32(unmasked) < i32(NumStats(Suffix(ctx))) - i32(n) ? 1u : 0u) +
               2 * (SumFreq(ctx) < 11 * n ? 1u : 0u) + 4 * (numMasked_ > unmasked ? 1u : 0u) +
               hiBitsFlag_;
  SeeContext* see = &see_[kNs2Index[(unmasked - 1) & 255]][column];
  escFreq = see->GetMean();
  return see;
}

void PpmModel::MaskedHit(u32 ctx, u32 state, SeeContext* see) {
  see->Update();
  SetFreq(state, Freq(state) + 4);
  SetSumFreq(ctx, SumFreq(ctx) + 4);
  foundState_ = state;
  if (Freq(state) > u32(kMaxFreq)) Rescale(ctx);
  // escCount_ wraps from 255 to 0 here. FinishSymbol then clears the mask, and older marks stop
  // matching once the count changes.
  escCount_++;
  runLength_ = initRL_;
}

void PpmModel::MaskedEscape(u32 ctx, SeeContext* see, u32 scale) {
  u32 n = NumStats(ctx);
  u32 state = Stats(ctx);
  const u8* m = Mem();
  for (u32 i = 0; i < n; i++, state += kStateSize) charMask_[m[state]] = escCount_;
  see->sum = u16(see->sum + scale);
  numMasked_ = n;
}

void PpmModel::FinishSymbol() {
  u32 successor = Successor(foundState_);
  // At full order with a context as successor, the model only moves to that context and skips the
  // update.
  if (orderFall_ == 0 && successor > alloc_.pText) {
    minContext_ = maxContext_ = successor;
    return;
  }
  UpdateModel();
  if (escCount_ == 0) {
    ClearMask();
    escCount_ = 1;
  }
}

// ---- Model update ------------------------------------------------------------------------

void PpmModel::Rescale(u32 ctx) {
  u8* m = Mem();
  const u32 oldCount = NumStats(ctx);
  const u32 stats = Stats(ctx);
  // The found state is moved to the front before halving.
  for (u32 s = foundState_; s > stats; s -= kStateSize) SwapStates(s, s - kStateSize);
  SetFreq(stats, Freq(stats) + 4);
  SetSumFreq(ctx, SumFreq(ctx) + 4);
  i32 escFreq = i32(SumFreq(ctx)) - i32(Freq(stats));
  // With the adder, halving rounds up and no frequency reaches 0. Without it, a frequency of 1
  // becomes 0.
  const u32 adder = orderFall_ != 0 ? 1 : 0;
  u32 freq = (Freq(stats) + adder) >> 1;
  SetFreq(stats, freq);
  u32 sum = freq;
  for (u32 j = 1; j < oldCount; j++) {
    u32 s = stats + j * kStateSize;
    escFreq -= i32(Freq(s));
    freq = (Freq(s) + adder) >> 1;
    SetFreq(s, freq);
    sum += freq;
    if (freq > Freq(s - kStateSize)) {
      // Insertion step; equal frequencies keep their order.
      u8 moving[kStateSize];
      std::memcpy(moving, m + s, kStateSize);
      u32 at = s;
      do {
        std::memcpy(m + at, m + at - kStateSize, kStateSize);
        at -= kStateSize;
      } while (at != stats && freq > Freq(at - kStateSize));
      std::memcpy(m + at, moving, kStateSize);
    }
  }
  SetSumFreq(ctx, sum);

  // The insertion keeps descending order, so the states that fell to zero are the last ones.
  u32 last = stats + (oldCount - 1) * kStateSize;
  if (Freq(last) == 0) {
    // Only without the adder: drop the states that fell to zero (they sort last).
    u32 zeros = 0;
    do {
      zeros++;
      last -= kStateSize;
    } while (last >= stats && Freq(last) == 0);
    escFreq += i32(zeros);
    u32 count = oldCount - zeros;
    SetNumStats(ctx, count);
    if (count == 1) {
      u8 one[kStateSize];
      std::memcpy(one, m + stats, kStateSize);
      do {
        // Halves the frequency, rounding up (9 becomes 5), once for each halving of escFreq.
        one[1] = u8(one[1] - (one[1] >> 1));
        escFreq >>= 1;
      } while (escFreq > 1);
      alloc_.FreeUnits(stats, (oldCount + 1) >> 1);
      std::memcpy(m + OneState(ctx), one, kStateSize);
      foundState_ = OneState(ctx);
      return;
    }
  }
  escFreq -= escFreq >> 1;
  SetSumFreq(ctx, SumFreq(ctx) + u32(escFreq));
  // The unit counts before and after: 5 states need 3 units and 4 states need 2, so the block is
  // shrunk.
  u32 n0 = (oldCount + 1) >> 1, n1 = (NumStats(ctx) + 1) >> 1;
  u32 newStats = stats;
  if (n0 != n1) {
    newStats = alloc_.ShrinkUnits(stats, n0, n1);
    SetStats(ctx, newStats);
  }
  foundState_ = newStats;
}

// Builds the chain of order+1 contexts that the found symbol leads to and returns the
// deepest, or 0 when memory ran out.
u32 PpmModel::CreateSuccessors(bool skip, u32 p1) {
  const u32 found = foundState_;
  const u32 symbol = Symbol(found);
  const u32 upBranch = Successor(found);
  u32 chain[kMaxChain];
  int count = 0;
  u32 ctx = minContext_;

  bool walk = true;
  // Unless skip is set, the found state itself is the deepest link that gets a new successor.
  if (!skip) {
    chain[count++] = found;
    if (Suffix(ctx) == 0) walk = false;
  }
  u32 state = p1;
  while (walk) {
    ctx = Suffix(ctx);
    if (state == 0) {
      state = NumStats(ctx) != 1 ? FindState(ctx, symbol) : OneState(ctx);
      if (state == 0) return 0;
    }
    // A suffix state whose successor differs from upBranch already leads to a context, and the new
    // chain hangs below that context.
    if (Successor(state) != upBranch) {
      ctx = Successor(state);
      break;
    }
    if (count == kMaxChain) return 0;
    chain[count++] = state;
    state = 0;
    if (Suffix(ctx) == 0) break;
  }
  if (count == 0) return ctx;

  // upBranch is a raw successor, a text position. The byte there is the symbol that followed, and
  // the next position becomes the new states' successor.
  const u32 newSymbol = Mem()[upBranch];
  const u32 newSuccessor = upBranch + 1;
  u32 newFreq;
  if (NumStats(ctx) != 1) {
    u32 s = FindState(ctx, newSymbol);
    if (s == 0) return 0;
    u32 cf = Freq(s) - 1;
    u32 s0 = SumFreq(ctx) - NumStats(ctx) - cf;
    // For example, cf = 3 and s0 = 10 give 1 + 1 = 2. For cf = 10 and s0 = 4 the second branch
    // gives 1 + 31 / 8 = 4.
    if (2 * cf <= s0)
      newFreq = 1 + (5 * cf > s0 ? 1 : 0);
    else if (s0 != 0)
      newFreq = 1 + (2 * cf + 3 * s0 - 1) / (2 * s0);
    else
      return 0;  // cannot happen in a consistent model; never divide by zero
  } else {
    newFreq = Freq(OneState(ctx));
  }
  u8* m = Mem();
  // Built from the shallowest link back to the deepest. Each new context has one inline state
  // (symbol at c + 2, freq at c + 3), and the chain state's successor is set to it.
  do {
    u32 c = alloc_.AllocContext();
    if (c == 0) return 0;
    SetNumStats(c, 1);
    m[c + 2] = u8(newSymbol);
    m[c + 3] = u8(newFreq);
    SetSuccessor(OneState(c), newSuccessor);
    SetSuffix(c, ctx);
    SetSuccessor(chain[--count], c);
    ctx = c;
  } while (count != 0);
  return ctx;
}

void PpmModel::UpdateModel() {
  if (!UpdateModelOrFail()) {
    RestartModel();
    // A zero escCount_ makes FinishSymbol clear the mask.
    escCount_ = 0;
  }
}

bool PpmModel::UpdateModelOrFail() {
  const u32 fsSymbol = Symbol(foundState_);
  const u32 fsFreq = Freq(foundState_);
  u32 fsSuccessor = Successor(foundState_);
  u8* m = Mem();

  // The symbol's state one order lower gains a little too.
  u32 p = 0;
  u32 suffix = Suffix(minContext_);
  // Only when the found symbol's frequency is below 31.
  if (fsFreq < u32(kMaxFreq / 4) && suffix != 0) {
    if (NumStats(suffix) != 1) {
      p = Stats(suffix);
      if (Symbol(p) != fsSymbol) {
        p = FindState(suffix, fsSymbol);
        if (p == 0) return false;
        // A state that ties its predecessor moves ahead of it, so that the bump keeps the order
        // descending.
        if (Freq(p) >= Freq(p - kStateSize)) {
          SwapStates(p, p - kStateSize);
          p -= kStateSize;
        }
      }
      if (Freq(p) < u32(kMaxFreq - 9)) {
        SetFreq(p, Freq(p) + 2);
        SetSumFreq(suffix, SumFreq(suffix) + 2);
      }
    } else {
      p = OneState(suffix);
      if (Freq(p) < 32) SetFreq(p, Freq(p) + 1);
    }
  }

  if (orderFall_ == 0) {
    u32 r = CreateSuccessors(true, p);
    SetSuccessor(foundState_, r);
    minContext_ = maxContext_ = r;
    return r != 0;
  }

  // Appends the symbol to the text area. The position after it is the raw successor for the new
  // states.
  m[alloc_.pText++] = u8(fsSymbol);
  u32 successor = alloc_.pText;
  if (alloc_.pText >= alloc_.TextLimit()) return false;

  if (fsSuccessor != 0) {
    // A raw successor is turned into a real context chain.
    if (fsSuccessor <= alloc_.pText) {
      fsSuccessor = CreateSuccessors(false, p);
      if (fsSuccessor == 0) return false;
    }
    if (--orderFall_ == 0) {
      successor = fsSuccessor;
      if (maxContext_ != minContext_) alloc_.pText--;
    }
  } else {
    // Without a successor, the state points into the text, and the model stays in minContext_.
    SetSuccessor(foundState_, successor);
    fsSuccessor = minContext_;
  }

  // Add the symbol to every context that escaped for it.
  const u32 ns = NumStats(minContext_);
  const u32 s0 = SumFreq(minContext_) - ns - (fsFreq - 1);
  // These are the contexts that escaped for the symbol, from the deepest down to the one where it
  // was found.
  for (u32 c = maxContext_; c != minContext_; c = Suffix(c)) {
    u32 n1 = NumStats(c);
    if (n1 != 1) {
      // An even count means the units are full, since two states share a unit.
      if ((n1 & 1) == 0) {
        u32 stats = alloc_.ExpandUnits(Stats(c), n1 >> 1);
        if (stats == 0) return false;
        SetStats(c, stats);
      }
      u32 sum = SumFreq(c);
      SetSumFreq(c, sum + (2 * n1 < ns ? 1 : 0) + 2 * ((4 * n1 <= ns && sum <= 8 * n1) ? 1 : 0));
    } else {
      // A one-state context moves its inline state into an allocated unit. Its doubled frequency
      // is capped at 120.
      u32 stats = alloc_.AllocUnits(1);
      if (stats == 0) return false;
      std::memcpy(m + stats, m + OneState(c), kStateSize);
      SetStats(c, stats);
      u32 freq = Freq(stats);
      freq = freq < u32(kMaxFreq / 4 - 1) ? 2 * freq : u32(kMaxFreq - 4);
      SetFreq(stats, freq);
      SetSumFreq(c, freq + initEsc_ + (ns > 3 ? 1 : 0));
    }
    u32 cf = 2 * fsFreq * (SumFreq(c) + 6);
    u32 sf = s0 + SumFreq(c);
    // For example, fsFreq 2, SumFreq 10 and s0 20 give cf = 64 and sf = 30. Since 64 < 180, the
    // new frequency is 2 and the sum grows by 3.
    if (cf < 6 * sf) {
      cf = 1 + (cf > sf ? 1 : 0) + (cf >= 4 * sf ? 1 : 0);
      SetSumFreq(c, SumFreq(c) + 3);
    } else {
      cf = 4 + (cf >= 9 * sf ? 1 : 0) + (cf >= 12 * sf ? 1 : 0) + (cf >= 15 * sf ? 1 : 0);
      SetSumFreq(c, SumFreq(c) + cf);
    }
    // The new state is appended after the n1 existing states.
    u32 added = Stats(c) + n1 * kStateSize;
    m[added] = u8(fsSymbol);
    SetFreq(added, cf);
    SetSuccessor(added, successor);
    SetNumStats(c, n1 + 1);
  }
  maxContext_ = minContext_ = fsSuccessor;
  return true;
}
