// Filter records, the definition cache, the invocation queue and the filtered flush.
#include "unpack/filter_state.h"

#include <cstring>

#include "base/byte_order.h"

// Destruction frees every definition and queued invocation through ClearFilters.
FilterState::~FilterState() { ClearFilters(); }

void FilterState::ClearFilters() {
  LastFilterLengths.clear();
  LastFilterNumber = 0;
  for (FilterDefinition* d : FilterDefinitions) delete d;
  FilterDefinitions.clear();
  for (FilterInvocation* i : PendingFilters) delete i;
  PendingFilters.clear();
}

// Every queue slot holding the invocation is nulled before it is freed, so FlushWindow's null test
// skips it. The queue itself does not shrink.
void FilterState::DropInvocation(FilterInvocation* invocation) {
  for (FilterInvocation*& slot : PendingFilters)
    if (slot == invocation) slot = nullptr;
  delete invocation;
}

bool FilterState::DefineFilter(u8 flags, const u8* bytes, u32 length, u32 windowPos,
                               u32 flushedPos) {
  FilterCodeReader& in = record_;
  in.Load(bytes, length);
  VM.Init();

  u32 f = LastFilterNumber;
  // Flag 80h carries an explicit number. A value of 0 clears every definition and uses number 0;
  // any other n selects n - 1. Without the flag, the last number is reused.
  if (flags & 0x80) {
    u32 n = ReadFilterNumber(in);
    if (n == 0) {
      ClearFilters();
      f = 0;
    } else {
      f = n - 1;
    }
  }
  // f may be at most one past the existing definitions. When it equals their count, a new
  // definition is created, capped at kMaxFilterNumber.
  if (f > FilterDefinitions.size() || f > LastFilterLengths.size()) return false;
  LastFilterNumber = f;
  const bool isNew = f == FilterDefinitions.size();

  auto* inv = new FilterInvocation;
  FilterDefinition* def;
  if (isNew) {
    if (f > kMaxFilterNumber) {
      delete inv;
      return false;
    }
    def = new FilterDefinition;
    FilterDefinitions.push_back(def);
    LastFilterLengths.push_back(0);
    def->UseCount = 0;
  } else {
    def = FilterDefinitions[f];
    // A new definition's use count starts at 0 and each reuse raises it. The invocation copies the
    // value at queue time.
    def->UseCount++;
  }
  inv->DefinitionIndex = f;

  // Queue it: close up the empty slots, then take the first free one.
  size_t used = 0;
  // The non-null slots are moved to the front in order, and a slot is appended only when none is
  // free. For example, [A, null, B] becomes [A, B, null], and the new invocation takes index 2.
  for (size_t i = 0; i < PendingFilters.size(); i++)
    if (PendingFilters[i]) PendingFilters[used++] = PendingFilters[i];
  if (used == PendingFilters.size()) PendingFilters.push_back(nullptr);
  for (size_t i = used; i < PendingFilters.size(); i++) PendingFilters[i] = nullptr;
  PendingFilters[used] = inv;
  inv->UseCount = def->UseCount;

  u32 s = ReadFilterNumber(in);
  // The start is an offset from windowPos and wraps with kWindowMask. Flag 40h adds 258 to it.
  if (flags & 0x40) s += 258;
  inv->FilterStart = (windowPos + s) & kWindowMask;
  // Without flag 20h, the length is the last one stored for this filter number.
  inv->FilterLength = (flags & 0x20) ? ReadFilterNumber(in)
                                     : (f < LastFilterLengths.size() ? LastFilterLengths[f] : 0);
  // The invocation is deferred when s reaches at least the forward distance from windowPos to
  // flushedPos. FlushWindow then skips it once and clears the flag.
  inv->DeferToNextWrap =
      flushedPos != windowPos && ((flushedPos - windowPos) & kWindowMask) <= s;
  LastFilterLengths[f] = inv->FilterLength;

  FilterProgram& prog = inv->Program;
  u32* r = prog.InitialRegisters;
  std::memset(r, 0, sizeof(prog.InitialRegisters));
  // Registers 3, 4 and 5 default to kGlobalArea, the block length and the use count. Flag 10h adds
  // a 7-bit mask whose bit i replaces r[i] with an explicit number.
  r[3] = kGlobalArea;
  r[4] = inv->FilterLength;
  r[5] = inv->UseCount;
  if (flags & 0x10) {
    u32 mask = in.Peek16() >> 9;
    in.Skip(7);
    for (u32 i = 0; i < 7; i++)
      if (mask & (1u << i)) r[i] = ReadFilterNumber(in);
  }

  // A record rejected from here on has already been queued; its invocation is dropped
  // rather than left half-built for the final flush.
  if (isNew) {
    u32 c = ReadFilterNumber(in);
    // A code size of 0, or of kMaxFilterCodeSize and above, rejects the record.
    if (c >= kMaxFilterCodeSize || c == 0) {
      DropInvocation(inv);
      return false;
    }
    DynArray<u8> code(c);
    for (u32 i = 0; i < c; i++) {
      if (in.BytePos + 3 >= FilterCodeReader::kDataSize) {
        DropInvocation(inv);
        return false;
      }
      code[i] = in.ReadByte();
    }
    // Only a new definition compiles code. Every invocation refers to the definition's commands
    // through SharedCommands.
    VM.CompileFilterProgram(code.data(), c, def->Program);
  }

  prog.SharedCommands = &def->Program.Commands;
  prog.CommandCount = def->Program.CommandCount;
  size_t staticSize = def->Program.StaticData.size();
  // Static data is copied only when it is non-empty and smaller than kGlobalAreaSize.
  if (staticSize > 0 && staticSize < kGlobalAreaSize) {
    prog.StaticData.clear();
    prog.StaticData.append(def->Program.StaticData.data(), staticSize);
  }

  // The fixed global block holds the seven registers as little-endian words, then the block
  // length, position 0, the use count, and 16 zeroed bytes at kGlobalKeepSize.
  if (prog.GlobalData.size() < kFixedGlobalSize) prog.GlobalData.resize(kFixedGlobalSize);
  u8* g = prog.GlobalData.data();
  for (u32 i = 0; i < 7; i++) StoreLe32(g + 4 * i, r[i]);
  StoreLe32(g + kGlobalBlockLength, inv->FilterLength);
  StoreLe32(g + kGlobalBlockPosition, 0);
  StoreLe32(g + kGlobalUseCount, inv->UseCount);
  std::memset(g + kGlobalKeepSize, 0, 16);

  // Flag 08h adds up to kMaxKeptGlobalData bytes after the fixed block, read byte by byte with the
  // same end test.
  if (flags & 0x08) {
    if (in.BytePos + 3 >= FilterCodeReader::kDataSize) {
      DropInvocation(inv);
      return false;
    }
    u32 d = ReadFilterNumber(in);
    if (d > kMaxKeptGlobalData) {
      DropInvocation(inv);
      return false;
    }
    if (prog.GlobalData.size() < kFixedGlobalSize + d) prog.GlobalData.resize(kFixedGlobalSize + d);
    for (u32 i = 0; i < d; i++) {
      if (in.BytePos + 3 >= FilterCodeReader::kDataSize) {
        DropInvocation(inv);
        return false;
      }
      prog.GlobalData[kFixedGlobalSize + i] = in.ReadByte();
    }
  }
  return true;
}

FilterResult FilterState::RunInvocation(FilterInvocation& inv, i64 outputCount) {
  // Data kept by earlier runs of the definition goes after the fixed block. After the run,
  // whatever lies past the fixed block is stored back for the next invocation; if nothing lies
  // past it, the kept data is cleared.
  FilterDefinition& def = *FilterDefinitions[inv.DefinitionIndex];
  FilterProgram& prog = inv.Program;
  DynArray<u8>& kept = def.Program.GlobalData;
  if (kept.size() > kFixedGlobalSize) {
    prog.GlobalData.resize(kept.size());
    std::memcpy(prog.GlobalData.data() + kFixedGlobalSize, kept.data() + kFixedGlobalSize,
                kept.size() - kFixedGlobalSize);
  }
  // A program with no global data is not run. Register 6 and the 64-bit output position receive
  // outputCount.
  if (!prog.GlobalData.empty()) {
    prog.InitialRegisters[6] = u32(outputCount);
    StoreLe64(prog.GlobalData.data() + kGlobalOutputPosition, u64(outputCount));
    VM.RunFilterProgram(prog);
  }
  if (prog.GlobalData.size() > kFixedGlobalSize) {
    if (kept.size() < prog.GlobalData.size()) kept.resize(prog.GlobalData.size());
    std::memcpy(kept.data() + kFixedGlobalSize, prog.GlobalData.data() + kFixedGlobalSize,
                prog.GlobalData.size() - kFixedGlobalSize);
  } else {
    kept.clear();
  }
  return {prog.FilteredData, prog.FilteredSize};
}

void WindowOutput::EmitOutput(const u8* data, u32 size) {
  // At or past OutputLimit the call writes and counts nothing. Below it, the write is cut to the
  // remaining room but OutputCount adds the full size: with limit 100, count 90 and size 30, it
  // writes 10 bytes and the count becomes 120.
  if (OutputCount >= OutputLimit) return;
  i64 room = OutputLimit - OutputCount;
  Channel->writeUnpacked(data, size_t(i64(size) < room ? i64(size) : room));
  OutputCount += size;
}

void WindowOutput::WriteWindowRange(u32 start, u32 end) {
  // end < start means the range wraps, so the window's tail is written first, then its head.
  if (end < start) {
    EmitOutput(Window + start, kWindowSize - start);
    EmitOutput(Window, end);
  } else {
    EmitOutput(Window + start, end - start);
  }
}

void FilterState::FlushWindow(WindowOutput& out) {
  // border is the next unwritten window index, and size is the byte count from border to
  // WindowPos. Each due invocation writes the gap before its start, runs, and moves border to its
  // end.
  u32 border = out.FlushedPos;
  u32 size = (out.WindowPos - border) & kWindowMask;
  for (size_t i = 0; i < PendingFilters.size(); i++) {
    FilterInvocation* inv = PendingFilters[i];
    if (!inv) continue;
    if (inv->DeferToNextWrap) {
      inv->DeferToNextWrap = false;
      continue;
    }
    const u32 start = inv->FilterStart, length = inv->FilterLength;
    // Invocations that start outside the unwritten range stay queued.
    if (((start - border) & kWindowMask) >= size) continue;
    if (border != start) {
      out.WriteWindowRange(border, start);
      border = start;
      size = (out.WindowPos - border) & kWindowMask;
    }
    // A block that is not yet complete in the window stops the flush at its start.
    if (length > size) {
      // Incomplete: hold everything from its start back until a later flush.
      for (size_t j = i; j < PendingFilters.size(); j++)
        if (PendingFilters[j]) PendingFilters[j]->DeferToNextWrap = false;
      out.FlushedPos = border;
      return;
    }
    const u32 end = (start + length) & kWindowMask;
    // end == 0 means the block ends exactly at the window's end. A wrapped block is loaded in two
    // parts so it lies whole at address 0.
    if (start < end || end == 0) {
      VM.LoadMemory(0, out.Window + start, length);
    } else {
      VM.LoadMemory(0, out.Window + start, kWindowSize - start);
      VM.LoadMemory(kWindowSize - start, out.Window, end);
    }
    FilterResult result = RunInvocation(*inv, out.OutputCount);
    delete inv;
    PendingFilters[i] = nullptr;

    // Later invocations with the same start, whose length equals the previous result's size, are
    // chained: each runs on the previous output moved to address 0.
    while (i + 1 < PendingFilters.size()) {
      FilterInvocation* next = PendingFilters[i + 1];
      if (!next || next->FilterStart != start || next->FilterLength != result.size ||
          next->DeferToNextWrap)
        break;
      VM.LoadMemory(0, VM.Memory() + result.position, result.size);
      result = RunInvocation(*next, out.OutputCount);
      delete next;
      PendingFilters[i + 1] = nullptr;
      i++;
    }

    // Filtered output goes straight to the channel rather than through EmitOutput.
    out.Channel->writeUnpacked(VM.Memory() + result.position, result.size);
    out.OutputCount += result.size;
    border = end;
    size = (out.WindowPos - border) & kWindowMask;
  }
  // The rest of the window after the last run is written unfiltered, and FlushedPos catches up to
  // WindowPos.
  out.WriteWindowRange(border, out.WindowPos);
  out.FlushedPos = out.WindowPos;
}
