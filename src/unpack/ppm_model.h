// PpmModel: the order-2..64 context model of PPM blocks (variant H), its memory and its
// range decoder. The statistics, the escape estimation, the update and the restarts follow
// that algorithm to the bit; any difference changes the decoded bytes.
//
// The coding steps in the middle of the class are shared by both directions: the decoder
// below (DecodePpmByte) and the encoder of the packer call the same steps in the same order,
// so the two can only differ in how they pick a symbol inside one context.
//
// Records live in the SubAllocator's block at 32-bit offsets:
//   state, 6 bytes:    symbol u8, freq u8, successor u32
//   context, 12 bytes: numStats u16, then sumFreq u16 + stats u32, or the one state inline
//                      at bytes 2..7 when numStats is 1; suffix u32
// A successor at or below the text pointer is a position in the text area (a raw
// successor); above it, a context.
#pragma once
#include <cstring>

#include "base/types.h"
#include "unpack/range_decoder.h"
#include "unpack/sub_allocator.h"

class PpmModel {
 public:
  static constexpr int kMaxFreq = 124;
  static constexpr u32 kBinScale = 1u << 14;
  static constexpr int kMinOrder = 2;
  static constexpr int kMaxOrder = 64;

  struct SeeContext {
    u16 sum;
    u8 shift;
    u8 count;
    // Escape frequency estimate; lowers the sum by what it returns (unadjusted).
    u32 GetMean() {
      u32 r = u32(sum >> shift);
      sum = u16(sum - r);
      return r + (r == 0);
    }
    void Update() {
      if (shift < 7 && --count == 0) {
        sum = u16(sum * 2);
        count = u8(3 << shift++);
      }
    }
  };

  PpmModel() = default;
  PpmModel(const PpmModel&) = delete;
  PpmModel& operator=(const PpmModel&) = delete;

  // Gives the model `memoryBytes` of memory (reused when the size is unchanged) and starts
  // an empty model of `maxOrder` (2..64).
  void StartModel(u32 memoryBytes, int maxOrder);
  // Frees the memory; the model then has no current context.
  void FreeMemory();
  // After corrupt data: 1 MB, order 2, empty model.
  void ResetPpmAfterError() {
    FreeMemory();
    StartModel(1u << 20, 2);
  }
  // Becomes a copy of `other`, memory included (the packer's trial encodings).
  void CopyFrom(const PpmModel& other);
  bool HasContext() const { return minContext_ != 0; }
  bool HoldsMemory() const { return alloc_.Held(); }
  u32 MemorySize() const { return alloc_.Size(); }
  int MaxOrder() const { return maxOrder_; }

  // Reads the PPM block header through `in` (the byte whose top bit marked the block comes
  // first) and prepares the range decoder. `escape` receives a new escape byte when the
  // header carries one. False: no usable model (reset bit clear with no memory, or order 1).
  template <class Source>
  [[nodiscard]] bool StartPpmBlock(Source& in, u32& escape);

  // Decodes one byte with the range decoder, 0..255, or -1 for corrupt data; after -1 the
  // model must be reset before it is used again.
  template <class Source>
  int DecodePpmByte(Source& in);

  RangeDecoder& Coder() { return coder_; }

  // ---- Coding steps shared by decoder and encoder ---------------------------------------
  // They follow the algorithm's symbol step: one context with numStats > 1 (First*) or 1
  // (Binary*), then after an escape the masked suffix contexts (Masked*), then Finish.

  u8* Mem() const { return alloc_.Base(); }
  u32 MinContext() const { return minContext_; }
  u32 FoundState() const { return foundState_; }
  u32 NumMasked() const { return numMasked_; }
  bool IsMasked(u32 symbol) const { return charMask_[symbol] == escCount_; }

  u32 NumStats(u32 ctx) const { return Load16(ctx); }
  u32 SumFreq(u32 ctx) const { return Load16(ctx + 2); }
  u32 Stats(u32 ctx) const { return Load32(ctx + 4); }
  u32 Suffix(u32 ctx) const { return Load32(ctx + 8); }
  static u32 OneState(u32 ctx) { return ctx + 2; }
  u32 Symbol(u32 state) const { return Mem()[state]; }
  u32 Freq(u32 state) const { return Mem()[state + 1]; }
  u32 Successor(u32 state) const { return Load32(state + 2); }

  // A reference the decoder may follow: above the text and at or below the heap end.
  bool ValidRef(u32 ref) const { return ref > alloc_.pText && ref <= alloc_.HeapEnd(); }

  // Binary context: the probability slot of its one state for the next symbol (also
  // refreshes the high-bits flag from the previous symbol).
  u16* BinaryProbability(u32 ctx);
  void BinaryHit(u32 ctx, u16* slot);
  void BinaryEscape(u32 ctx, u16* slot);

  void FirstHitAtZero(u32 ctx, u32 scale);  // the first state of a multi-state context
  void FirstHit(u32 ctx, u32 state);        // a later state (Update1)
  void FirstEscape(u32 ctx);                // all states of the context are masked

  // Moves to the next suffix context with an unmasked state; false when the root was left
  // or a reference is not valid.
  [[nodiscard]] bool EscapeToSuffix();
  // SEE context and escape frequency for a masked context.
  SeeContext* MakeEscFreq(u32 ctx, u32& escFreq);
  void MaskedHit(u32 ctx, u32 state, SeeContext* see);  // see->Update, then Update2
  void MaskedEscape(u32 ctx, SeeContext* see, u32 scale);

  // After the symbol was found: the step to the successor or the model update.
  void FinishSymbol();

 private:
  u16 Load16(u32 off) const {
    u16 v;
    std::memcpy(&v, Mem() + off, 2);
    return v;
  }
  u32 Load32(u32 off) const {
    u32 v;
    std::memcpy(&v, Mem() + off, 4);
    return v;
  }
  void Store16(u32 off, u32 v) {
    u16 w = u16(v);
    std::memcpy(Mem() + off, &w, 2);
  }
  void Store32(u32 off, u32 v) { std::memcpy(Mem() + off, &v, 4); }
  void SetNumStats(u32 ctx, u32 v) { Store16(ctx, v); }
  void SetSumFreq(u32 ctx, u32 v) { Store16(ctx + 2, v); }
  void SetStats(u32 ctx, u32 v) { Store32(ctx + 4, v); }
  void SetSuffix(u32 ctx, u32 v) { Store32(ctx + 8, v); }
  void SetFreq(u32 state, u32 v) { Mem()[state + 1] = u8(v); }
  void SetSuccessor(u32 state, u32 v) { Store32(state + 2, v); }
  void SwapStates(u32 a, u32 b) {
    u8 t[6];
    std::memcpy(t, Mem() + a, 6);
    std::memcpy(Mem() + a, Mem() + b, 6);
    std::memcpy(Mem() + b, t, 6);
  }
  // The state of `symbol` in a context with several states; 0 if it is missing, which a
  // consistent model never produces.
  u32 FindState(u32 ctx, u32 symbol) const;

  void RestartModel();
  void Rescale(u32 ctx);
  u32 CreateSuccessors(bool skip, u32 p1);
  void UpdateModel();
  [[nodiscard]] bool UpdateModelOrFail();
  void ClearMask() { std::memset(charMask_, 0, sizeof charMask_); }

  SubAllocator alloc_;
  RangeDecoder coder_;

  u32 minContext_ = 0;
  u32 maxContext_ = 0;
  u32 foundState_ = 0;
  i32 orderFall_ = 0;
  i32 maxOrder_ = 0;
  i32 runLength_ = 0;
  i32 initRL_ = 0;
  u32 prevSuccess_ = 0;
  u32 hiBitsFlag_ = 0;
  u32 initEsc_ = 0;
  u32 numMasked_ = 0;
  u8 escCount_ = 0;  // 8 bits on purpose: it wraps, and the mask is cleared when it does
  u8 charMask_[256] = {};
  u16 binSumm_[128][64] = {};
  SeeContext see_[25][16] = {};
  SeeContext dummySee_ = {};
};

#include "unpack/ppm_decode.inl"
