// The decoding side of PpmModel: block header and one symbol. Included by ppm_model.h; the
// byte source is a template parameter so that the fetch of each input byte inlines.

template <class Source>
bool PpmModel::StartPpmBlock(Source& in, u32& escape) {
  // Flags: bit 7 marks the block, bit 6 a new escape byte, bit 5 a new model (a memory-size
  // byte follows), bits 4..0 the order code.
  const u32 flags = in.ReadInputByte();
  const bool reset = (flags & 0x20) != 0;
  u32 megabytes = 0;
  if (reset)
    megabytes = u32(in.ReadInputByte()) + 1;
  else if (!HoldsMemory())
    return false;
  if (flags & 0x40) escape = in.ReadInputByte();
  coder_.Init(in);
  if (reset) {
    int order = int(flags & 0x1F) + 1;
    if (order > 16) order = 16 + 3 * (order - 16);
    if (order == 1) {
      FreeMemory();
      return false;
    }
    StartModel(megabytes << 20, order);
  }
  return HasContext();
}

template <class Source>
int PpmModel::DecodePpmByte(Source& in) {
  RangeDecoder& rc = coder_;
  u32 ctx = minContext_;
  if (!ValidRef(ctx)) return -1;
  const u8* m = Mem();

  const u32 count = NumStats(ctx);
  if (count != 1) {
    u32 state = Stats(ctx);
    if (count == 0 || count > 256 || !ValidRef(state)) return -1;
    const u32 scale = SumFreq(ctx);
    if (scale == 0 || scale > rc.range) return -1;
    rc.scale = scale;
    const u32 target = rc.GetCurrentCount();
    if (target >= scale) return -1;
    u32 hi = m[state + 1];
    if (target < hi) {
      rc.lowCount = 0;
      rc.highCount = hi;
      FirstHitAtZero(ctx, scale);
    } else {
      if (foundState_ == 0) return -1;
      u32 left = count - 1;
      for (;;) {
        state += 6;
        hi += m[state + 1];
        if (hi > target) {
          rc.lowCount = hi - m[state + 1];
          rc.highCount = hi;
          FirstHit(ctx, state);
          break;
        }
        if (--left == 0) {
          rc.lowCount = hi;
          rc.highCount = scale;
          FirstEscape(ctx);
          break;
        }
      }
    }
  } else {
    if (foundState_ == 0 || !ValidRef(Suffix(ctx))) return -1;
    u16* slot = BinaryProbability(ctx);
    const u32 v = *slot;
    if (rc.GetCurrentShiftCount(14) < v) {
      rc.lowCount = 0;
      rc.highCount = v;
      BinaryHit(ctx, slot);
    } else {
      rc.lowCount = v;
      rc.highCount = kBinScale;
      BinaryEscape(ctx, slot);
    }
  }
  rc.Decode();

  while (foundState_ == 0) {
    rc.Normalize(in);
    if (!EscapeToSuffix()) return -1;
    ctx = minContext_;
    u32 state = Stats(ctx);
    if (!ValidRef(state)) return -1;
    u32 escFreq;
    SeeContext* see = MakeEscFreq(ctx, escFreq);
    // Branch-free collection of the unmasked states: which ones are masked is close to random.
    const u32 total = NumStats(ctx);
    if (total > 256) return -1;
    u32 unmasked[256];
    u32 n = 0, hi = 0;
    const u8 stamp = escCount_;
    for (u32 i = 0; i < total; i++, state += 6) {
      u32 take = charMask_[m[state]] != stamp ? 1u : 0u;
      unmasked[n] = state;
      n += take;
      hi += m[state + 1] & (0u - take);
    }
    if (n == 0) return -1;
    const u32 scale = escFreq + hi;
    if (scale > rc.range) return -1;
    rc.scale = scale;
    const u32 target = rc.GetCurrentCount();
    if (target >= scale) return -1;
    if (target < hi) {
      u32 k = 0, acc = m[unmasked[0] + 1];
      while (acc <= target) acc += m[unmasked[++k] + 1];
      rc.highCount = acc;
      rc.lowCount = acc - m[unmasked[k] + 1];
      MaskedHit(ctx, unmasked[k], see);
    } else {
      rc.lowCount = hi;
      rc.highCount = scale;
      MaskedEscape(ctx, see, scale);
    }
    rc.Decode();
  }

  const int symbol = m[foundState_];
  FinishSymbol();
  rc.Normalize(in);
  return symbol;
}
