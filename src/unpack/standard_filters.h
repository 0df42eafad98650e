// The seven standard filters: recognised by the length and CRC-32 of their byte code when a
// definition is compiled, then run as native loops over filter memory instead of being
// interpreted.
#pragma once
#include "base/types.h"

class FilterVM;

enum StandardFilterKind : u32 {
  kFilterNone = 0,
  kFilterX86Call = 1,
  kFilterX86CallJump = 2,
  kFilterIa64Branch = 3,
  kFilterRgbImage = 4,
  kFilterAudio = 5,
  kFilterDelta = 6,
  kFilterUpperCase = 7,
};

struct StandardFilterSignature {
  u32 kind;
  u32 codeLength;
  u32 crc;
};
// In the order in which they are compared.
extern const StandardFilterSignature kStandardFilterSignatures[7];

u32 IdentifyStandardFilter(const u8* code, u32 length);
// Works on the machine's memory and registers as RunFilterProgram set them.
void RunStandardFilter(FilterVM& vm, u32 kind);
