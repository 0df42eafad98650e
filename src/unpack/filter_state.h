// The Unpacker's filter state: definitions by filter number, the queue of pending
// invocations in stream order, and the machine that runs them. Filter records are parsed
// here; the window side (where blocks start, what has been written) is passed in by the
// decoder, so this part runs in tests without a decoder around it.
#pragma once
#include "base/dyn_array.h"
#include "base/types.h"
#include "unpack/filter_program.h"
#include "unpack/filter_vm.h"
#include "unpack/unpack_channel.h"

constexpr u32 kWindowSize = 0x400000;
constexpr u32 kWindowMask = kWindowSize - 1;
constexpr u32 kMaxFilterNumber = 1024;
constexpr u32 kMaxFilterCodeSize = 0x10000;

struct FilterResult {
  u32 position = 0;  // in filter memory
  u32 size = 0;
};

// The window-side state that FlushWindow reads and advances.
struct WindowOutput {
  u8* Window = nullptr;
  u32 WindowPos = 0;
  u32 FlushedPos = 0;
  i64 OutputCount = 0;
  i64 OutputLimit = 0;
  UnpackChannel* Channel = nullptr;

  // Unfiltered output is clipped to OutputLimit, but counted in full.
  void EmitOutput(const u8* data, u32 size);
  void WriteWindowRange(u32 start, u32 end);
};

class FilterState {
 public:
  FilterState() = default;
  ~FilterState();
  FilterState(const FilterState&) = delete;
  FilterState& operator=(const FilterState&) = delete;

  // One filter record: flag byte F and the bytes that follow it. False rejects the record.
  [[nodiscard]] bool DefineFilter(u8 flags, const u8* bytes, u32 length, u32 windowPos,
                                  u32 flushedPos);
  void ClearFilters();
  // Runs an invocation whose block is already at filter memory address 0.
  FilterResult RunInvocation(FilterInvocation& invocation, i64 outputCount);
  // Writes the window from FlushedPos to WindowPos, running every due filter on the way.
  void FlushWindow(WindowOutput& out);

  FilterVM VM;
  DynArray<FilterDefinition*> FilterDefinitions;
  DynArray<FilterInvocation*> PendingFilters;  // empty slots are null
  DynArray<u32> LastFilterLengths;
  u32 LastFilterNumber = 0;

 private:
  void DropInvocation(FilterInvocation* invocation);
  FilterCodeReader record_;
};
