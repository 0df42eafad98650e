// Filter records as the packer writes them: the flag byte and the body that the decoder's
// DefineFilter reads, and the length-prefixed form that follows main-table symbol 257.
#pragma once
#include <vector>

#include "base/types.h"

struct FilterRecordFields {
  bool sendNumber = true;   // flag 80h
  u32 number = 0;           // filter number (sent as number + 1), unless clearAll
  bool clearAll = false;    // send 0: forget every filter, define number 0
  u32 startOffset = 0;      // block start relative to the decoder's window position
  bool sendLength = true;   // flag 20h
  u32 length = 0;
  u32 registerMask = 0;     // flag 10h when not 0
  u32 registers[7] = {};
  std::vector<u8> code;     // sent when not empty (the filter number is new)
  std::vector<u8> data;     // flag 08h when not empty (at most 8128 bytes)
};

struct FilterRecordBytes {
  u8 flags = 0;
  std::vector<u8> body;
};

FilterRecordBytes EncodeFilterRecord(const FilterRecordFields& fields);
// Flag byte, the length of the body in the record's own length code, then the body.
std::vector<u8> FilterRecordLz(const FilterRecordBytes& record);
