// The decoders' only view of the outside world: packed bytes in, unpacked bytes out. The
// extraction side's UnpackIO implements it over archives and files; tests and fuzzers
// implement it over plain memory. Calls are per buffer, never per byte.
#pragma once
#include "base/types.h"

class UnpackChannel {
 public:
  virtual ~UnpackChannel() = default;
  // Up to `count` packed bytes into `buffer`; 0 at the end of the packed data, -1 on failure.
  // Callers size buffers so that `count` rounded up to a multiple of 16 still fits.
  virtual int readPacked(u8* buffer, int count) = 0;
  virtual void writeUnpacked(const u8* buffer, size_t count) = 0;
};
