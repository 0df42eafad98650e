// The archive signature "w.exe" 07h 00h in plain form, for the writer. Never include this
// from code that goes into the stub: the stub finds its archive by the first occurrence.
#pragma once
#include "archive/block_format.h"

inline constexpr u8 kArchiveSignature[kSignatureSize] = {0x77, 0x2E, 0x65, 0x78, 0x65, 0x07, 0x00};
