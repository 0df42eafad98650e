// Filter records, definitions and the invocation queue. Filters are not decoded yet: a
// filter record is refused like corrupt data, which ends the current file, so the queue stays
// empty.
#include "unpack/unpacker.h"

bool Unpacker::ReadFilterRecordLz() { return false; }
bool Unpacker::ReadFilterRecordPpm() { return false; }

void Unpacker::ClearFilters() {
  LastFilterLengths.clear();
  LastFilterNumber = 0;
  for (FilterDefinition* d : FilterDefinitions) delete d;
  FilterDefinitions.clear();
  for (FilterInvocation* f : PendingFilters) delete f;
  PendingFilters.clear();
}

FilterResult Unpacker::RunInvocation(FilterInvocation& invocation) {
  // Without a program the block passes through unchanged.
  u32 size = invocation.FilterLength;
  if (size > FilterVM::kMemorySize) size = FilterVM::kMemorySize;
  return FilterResult{Vm.Memory, size};
}
