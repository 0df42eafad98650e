// Filter definitions and the queue of pending invocations. A definition and an invocation
// share one record layout; a definition uses only UseCount and its program.
#pragma once
#include "base/dyn_array.h"
#include "base/types.h"

struct FilterProgram {
  i32 CommandCount = 0;
  DynArray<u8> GlobalData;
  DynArray<u8> StaticData;
  u32 InitialRegisters[7] = {};
  const u8* FilteredData = nullptr;  // points into the filter machine's memory after a run
  u32 FilteredSize = 0;
};

struct FilterRecord {
  u32 FilterStart = 0;  // window index
  u32 FilterLength = 0;
  u32 UseCount = 0;
  bool DeferToNextWrap = false;
  u32 DefinitionIndex = 0;
  FilterProgram Program;
};

using FilterDefinition = FilterRecord;
using FilterInvocation = FilterRecord;

// The block that a run leaves in filter memory, written out as is.
struct FilterResult {
  const u8* Data;
  u32 Size;
};
