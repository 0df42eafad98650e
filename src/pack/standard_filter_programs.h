// Byte code of the standard filters, written for the filter VM. Each program is genuine: an
// interpreter that runs it command by command gets the filter's result. It is then padded
// to the code length of its standard row and given that row's CRC-32, so a decoder that
// recognises the row runs its native loop instead.
#pragma once
#include <vector>

#include "base/types.h"

// The program alone (check byte, commands, no padding).
std::vector<u8> StandardFilterProgram(u32 kind);
// The program padded and signed so that IdentifyStandardFilter recognises it; empty when
// the program does not fit the row's code length.
std::vector<u8> StandardFilterCode(u32 kind);

// What the record of an invocation must carry so that the program itself computes the
// result: registers R0..R6 (mask bit i set when register i is sent). The native filters
// read only R0, R1, R4 and R6; a few programs take precomputed values to fit their row.
struct FilterRegisters {
  u32 mask = 0;
  u32 value[7] = {};
};
// `channels` is R0 (Delta, Audio; the row width for RgbImage), `extra` R1 for RgbImage.
FilterRegisters StandardFilterRegisters(u32 kind, u32 blockLength, u32 channels, u32 extra);
