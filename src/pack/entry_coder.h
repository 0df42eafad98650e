// The compression seam of the archive builder: turns the bytes of one file into its packed
// data and names the method byte of its header. Stored data passes through; levels 1 to 5
// go through the LZ encoder. Other coders (PPM, filters) plug in here.
#pragma once
#include <memory>
#include <vector>

#include "base/types.h"
#include "pack/filter_encoder.h"
#include "pack/ppm_block_encoder.h"

class EntryCoder {
 public:
  virtual ~EntryCoder() = default;
  virtual u8 method() const = 0;
  // Starts a file; `solid` continues the state left by the previous file.
  virtual void beginFile(bool solid) = 0;
  // Optional, before endFile: the first bytes of the file that follows in a solid stream.
  virtual void hintNextFile(const u8* data, size_t size) = 0;
  // Appends packed bytes to `out` (which the caller may drain between calls).
  virtual void feed(const u8* data, size_t size, std::vector<u8>& out) = 0;
  virtual void endFile(std::vector<u8>& out) = 0;
};

// Level 0 stores, 1 to 5 compress, with the filters that `filters` allows. With `ppm` the
// file is coded with PPM blocks where they pay and LZ (at `level`) elsewhere; the PPM coder
// writes no filter records.
std::unique_ptr<EntryCoder> MakeEntryCoder(int level, const FilterOptions& filters = {false, 0},
                                           const PpmOptions* ppm = nullptr);
