// LzStats: what the encoder emitted, by symbol kind and block event. Kept always (it costs a
// few counter increments per block, not per byte); tests use it to show that every coding
// tool of the format is actually chosen, the packer's list command can report it.
#pragma once
#include "base/types.h"

struct LzStats {
  u64 literals = 0;
  u64 lastMatches = 0;        // symbol 258
  u64 repeatMatches[4] = {};  // symbols 259-262
  u64 shortMatches = 0;       // symbols 263-270
  u64 longMatches = 0;        // symbols 271-298
  u64 longMatchBonus = 0;     // long matches whose distance earns the length bonus
  u64 lowDistanceCodes = 0;   // explicit low-distance symbols 0-15
  u64 lowDistanceRepeats = 0; // symbol 16 of the low-distance table
  u64 tableSets = 0;          // code-table headers written
  u64 deltaTableSets = 0;     // of those, coded as deltas against the previous set
  u64 tableSetBits = 0;       // bits of all table-set headers
  u64 tablesInsideFile = 0;   // symbol 256 followed by new tables
  u64 endKeepTables = 0;      // end-of-file code, the next solid file reuses the tables
  u64 endNewTables = 0;       // end-of-file code, the next solid file starts with tables
  u64 filterRecords = 0;      // symbol 257
  u64 matchedBytes = 0;
  u64 inputBytes = 0;
  u64 outputBytes = 0;
};
