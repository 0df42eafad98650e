/*
 * Codes one byte the way the decoder reads it. It starts in the current context, using cumulative
 * frequencies when the context has several symbols or one binary probability when it has one. It
 * then escapes down suffix contexts until the model reports a found state. Each coded interval is
 * followed by the model update for the same case, so encoder and decoder statistics stay in step.
 */
#include "pack/ppm_encoder.h"

void EncodePpmByte(PpmModel& model, RangeEncoder& coder, u32 symbol) {
  const u8* m = model.Mem();
  u32 ctx = model.MinContext();
  const u32 count = model.NumStats(ctx);
  if (count != 1) {
    u32 state = model.Stats(ctx);
    const u32 scale = model.SumFreq(ctx);
    if (m[state] == symbol) {
      coder.Encode(0, m[state + 1], scale);
      model.FirstHitAtZero(ctx, scale);
    } else {
      u32 low = m[state + 1];
      bool found = false;
      for (u32 i = 1; i < count; i++) {
        // States are 6 bytes apart, with the symbol in byte 0 and its frequency in byte 1; low
        // sums the frequencies of the states before this one.
        state += 6;
        if (m[state] == symbol) {
          coder.Encode(low, low + m[state + 1], scale);
          model.FirstHit(ctx, state);
          found = true;
          break;
        }
        low += m[state + 1];
      }
      if (!found) {
        coder.Encode(low, scale, scale);
        model.FirstEscape(ctx);
      }
    }
  } else {
    u16* slot = model.BinaryProbability(ctx);
    const u32 v = *slot;
    if (m[PpmModel::OneState(ctx)] == symbol) {
      // The hit takes [0, v) of a 14-bit scale, and the escape takes the rest up to kBinScale.
      coder.EncodeShift(0, v, 14);
      model.BinaryHit(ctx, slot);
    } else {
      coder.EncodeShift(v, PpmModel::kBinScale, 14);
      model.BinaryEscape(ctx, slot);
    }
  }

  while (model.FoundState() == 0) {
    coder.Normalize();
    // The root holds every symbol, so the walk down always ends in a hit.
    if (!model.EscapeToSuffix()) return;
    ctx = model.MinContext();
    u32 escFreq;
    PpmModel::SeeContext* see = model.MakeEscFreq(ctx, escFreq);
    u32 state = model.Stats(ctx);
    const u32 total = model.NumStats(ctx);
    u32 low = 0, sum = 0, target = 0;
    for (u32 i = 0; i < total; i++, state += 6) {
      // Symbols already tried in longer contexts are skipped, so scale counts only unmasked
      // frequencies plus escFreq.
      if (model.IsMasked(m[state])) continue;
      if (m[state] == symbol) {
        target = state;
        low = sum;
      }
      sum += m[state + 1];
    }
    const u32 scale = escFreq + sum;
    if (target != 0) {
      coder.Encode(low, low + m[target + 1], scale);
      model.MaskedHit(ctx, target, see);
    } else {
      coder.Encode(sum, scale, scale);
      model.MaskedEscape(ctx, see, scale);
    }
  }
  model.FinishSymbol();
  coder.Normalize();
}
