// PPM blocks inside a method-29 stream. The model is not built yet: a PPM block header is
// refused like corrupt data, which ends the current file.
#include "unpack/unpacker.h"

bool Unpacker::StartPpmBlock() { return false; }

bool Unpacker::PpmStep() {
  // Unreachable while StartPpmBlock refuses every header; ends the file as a decoding error
  // does, back in LZ mode for the next block.
  BlockMode = BlockKind::Lz;
  return false;
}
