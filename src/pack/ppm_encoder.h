// Encoding one byte with the PPM model: the same model steps as the decoder, with the symbol
// known in advance, written through the range encoder. The model is the decoder's own class,
// so a packer and an unpacker that see the same bytes hold the same statistics.
#pragma once
#include "pack/range_encoder.h"
#include "unpack/ppm_model.h"

// The model must have a current context (started, or continued from earlier blocks).
void EncodePpmByte(PpmModel& model, RangeEncoder& coder, u32 symbol);
