// Writing the window: everything decoded since FlushedPos goes to the channel, with filter
// blocks that are due replaced by their filtered form. Output is clipped at OutputLimit except
// for filtered blocks, which are always written whole.
#include "unpack/unpacker.h"

void Unpacker::FlushWindow() {
  WindowPos &= kWindowMask;
  u32 border = FlushedPos;
  u32 size = (WindowPos - border) & kWindowMask;

  for (size_t i = 0; i < PendingFilters.size(); i++) {
    FilterInvocation* invocation = PendingFilters[i];
    if (invocation == nullptr) continue;
    // Defined beyond the region this flush writes: its block lies in the next lap of the window.
    if (invocation->DeferToNextWrap) {
      invocation->DeferToNextWrap = false;
      continue;
    }
    u32 start = invocation->FilterStart;
    if (((start - border) & kWindowMask) >= size) continue;  // not reached yet
    if (border != start) {
      WriteWindowRange(border, start);
      border = start;
      size = (WindowPos - border) & kWindowMask;
    }
    if (invocation->FilterLength > size) {
      // Not complete: hold back everything from its start until a later flush.
      for (size_t j = i; j < PendingFilters.size(); j++)
        if (PendingFilters[j] != nullptr) PendingFilters[j]->DeferToNextWrap = false;
      FlushedPos = border;
      return;
    }

    u32 length = invocation->FilterLength;
    u32 end = (start + length) & kWindowMask;
    Vm.EnsureMemory();
    if (start < end || end == 0) {
      Vm.LoadMemory(0, Window + start, length);
    } else {
      Vm.LoadMemory(0, Window + start, kWindowSize - start);
      Vm.LoadMemory(kWindowSize - start, Window, end);
    }
    FilterResult result = RunInvocation(*invocation);
    delete invocation;
    PendingFilters[i] = nullptr;

    // Filters on the same block run in a chain, each on the result of the one before.
    while (i + 1 < PendingFilters.size()) {
      FilterInvocation* next = PendingFilters[i + 1];
      if (next == nullptr || next->FilterStart != start || next->FilterLength != result.Size ||
          next->DeferToNextWrap)
        break;
      Vm.LoadMemory(0, result.Data, result.Size);
      result = RunInvocation(*next);
      delete next;
      PendingFilters[i + 1] = nullptr;
      i++;
    }

    Channel.writeUnpacked(result.Data, result.Size);
    OutputCount += result.Size;
    border = end;
    size = (WindowPos - border) & kWindowMask;
  }

  WriteWindowRange(border, WindowPos);
  FlushedPos = WindowPos;
}

void Unpacker::WriteWindowRange(u32 start, u32 end) {
  if (end < start) {
    EmitOutput(Window + start, kWindowSize - start);
    EmitOutput(Window, end);
  } else {
    EmitOutput(Window + start, end - start);
  }
}

void Unpacker::EmitOutput(const u8* data, u32 size) {
  if (OutputCount >= OutputLimit) return;
  i64 room = OutputLimit - OutputCount;
  Channel.writeUnpacked(data, size_t(i64(size) < room ? i64(size) : room));
  OutputCount += size;
}
