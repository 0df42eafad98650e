// Filter records, the definition cache and the queue of pending invocations, and the run of
// one invocation with the global data that its definition keeps between runs.
#include <cstring>

#include "base/byte_order.h"
#include "unpack/unpacker.h"

namespace {

constexpr u32 kMaxFilterNumber = 1024;
constexpr u32 kMaxFilterCodeSize = 0x10000;

// Reading a record's code or data stops short of the end of its buffer.
bool RecordRoomLeft(const BitReader& in) { return in.BytePos + 3 < BitReader::kDataSize; }

}  // namespace

bool Unpacker::ReadFilterRecordLz() {
  u32 flags = Input.ReadBits(8);
  u32 length = (flags & 7) + 1;
  if (length == 7) length = Input.ReadBits(8) + 7;
  else if (length == 8) length = Input.ReadBits(16);
  // A record is at most 65535 bytes; only the first 32768 are ever read.
  DynArray<u8> bytes(length);
  for (u32 i = 0; i < length; i++) {
    if (Input.BytePos >= InputEnd - 1 && !RefillInput() && i < length - 1) return false;
    bytes[i] = u8(Input.ReadBits(8));
  }
  return DefineFilter(u8(flags), bytes.data(), length);
}

bool Unpacker::ReadFilterRecordPpm() {
  // Any decoding error has already reset the model and switched back to LZ blocks.
  int flags = NextPpmByte();
  if (flags < 0) return false;
  u32 length = (u32(flags) & 7) + 1;
  if (length == 7) {
    int b = NextPpmByte();
    if (b < 0) return false;
    length = u32(b) + 7;
  } else if (length == 8) {
    int high = NextPpmByte();
    if (high < 0) return false;
    int low = NextPpmByte();
    if (low < 0) return false;
    length = u32(high) * 256 + u32(low);
  }
  DynArray<u8> bytes(length);
  for (u32 i = 0; i < length; i++) {
    int b = NextPpmByte();
    if (b < 0) return false;
    bytes[i] = u8(b);
  }
  return DefineFilter(u8(flags), bytes.data(), length);
}

void Unpacker::ClearFilters() {
  LastFilterLengths.clear();
  LastFilterNumber = 0;
  for (FilterDefinition* d : FilterDefinitions) delete d;
  FilterDefinitions.clear();
  for (FilterInvocation* f : PendingFilters) delete f;
  PendingFilters.clear();
}

bool Unpacker::DefineFilter(u8 flags, const u8* bytes, u32 length) {
  BitReader& in = FilterRecordReader;
  LoadFilterBytes(in, bytes, length);
  Vm.EnsureMemory();

  u32 f = LastFilterNumber;
  if (flags & 0x80) {
    u32 n = ReadFilterNumber(in);
    if (n == 0) {
      ClearFilters();
      f = 0;
    } else {
      f = n - 1;
    }
  }
  if (f > FilterDefinitions.size() || f > LastFilterLengths.size()) return false;
  LastFilterNumber = f;
  const bool isNew = f == FilterDefinitions.size();
  if (isNew && f > kMaxFilterNumber) return false;

  FilterDefinition* def;
  if (isNew) {
    def = new FilterDefinition;
    FilterDefinitions.push_back(def);
    LastFilterLengths.push_back(0);
  } else {
    def = FilterDefinitions[f];
    def->UseCount++;
  }
  auto* inv = new FilterInvocation;
  inv->DefinitionIndex = f;
  inv->UseCount = def->UseCount;

  // Queue it: close up the empty slots keeping the order, then take the first free one.
  size_t used = 0;
  for (size_t i = 0; i < PendingFilters.size(); i++)
    if (PendingFilters[i] != nullptr) PendingFilters[used++] = PendingFilters[i];
  if (used == PendingFilters.size()) PendingFilters.push_back(nullptr);
  for (size_t i = used; i < PendingFilters.size(); i++) PendingFilters[i] = nullptr;
  PendingFilters[used] = inv;
  // From here on a rejected record drops its invocation again instead of leaving a
  // half-built one for the final flush.
  auto reject = [this, used, inv] {
    PendingFilters[used] = nullptr;
    delete inv;
    return false;
  };

  u32 s = ReadFilterNumber(in);
  if (flags & 0x40) s += 258;
  inv->FilterStart = (WindowPos + s) & kWindowMask;
  inv->FilterLength = (flags & 0x20) ? ReadFilterNumber(in) : LastFilterLengths[f];
  // The block begins beyond the region that the next flush writes: its start index lies in
  // the window's next lap.
  inv->DeferToNextWrap = FlushedPos != WindowPos && ((FlushedPos - WindowPos) & kWindowMask) <= s;
  LastFilterLengths[f] = inv->FilterLength;

  FilterProgram& prog = inv->Program;
  u32* r = prog.InitialRegisters;
  r[3] = kGlobalArea;
  r[4] = inv->FilterLength;
  r[5] = inv->UseCount;
  if (flags & 0x10) {
    u32 mask = in.ReadBits(7);
    for (u32 i = 0; i < 7; i++)
      if (mask & (1u << i)) r[i] = ReadFilterNumber(in);
  }

  if (isNew) {
    u32 size = ReadFilterNumber(in);
    if (size >= kMaxFilterCodeSize || size == 0) return reject();
    DynArray<u8> code(size);
    for (u32 i = 0; i < size; i++) {
      if (!RecordRoomLeft(in)) return reject();
      code[i] = u8(in.ReadBits(8));
    }
    Vm.CompileFilterProgram(code.data(), size, def->Program);
  }

  prog.SharedCommands = &def->Program.Commands;
  prog.CommandCount = def->Program.CommandCount;
  size_t staticSize = def->Program.StaticData.size();
  if (staticSize > 0 && staticSize < kGlobalAreaSize)
    prog.StaticData.append(def->Program.StaticData.data(), staticSize);

  prog.GlobalData.resize(kFixedGlobalSize);
  u8* g = prog.GlobalData.data();
  for (u32 i = 0; i < 7; i++) StoreLe32(g + 4 * i, r[i]);
  StoreLe32(g + kGlobalBlockLength, inv->FilterLength);
  StoreLe32(g + kGlobalBlockPosition, 0);
  StoreLe32(g + kGlobalUseCount, inv->UseCount);
  std::memset(g + kGlobalKeepSize, 0, kFixedGlobalSize - kGlobalKeepSize);

  if (flags & 0x08) {
    if (!RecordRoomLeft(in)) return reject();
    u32 size = ReadFilterNumber(in);
    if (size > kMaxKeptGlobalData) return reject();
    prog.GlobalData.resize(kFixedGlobalSize + size);
    for (u32 i = 0; i < size; i++) {
      if (!RecordRoomLeft(in)) return reject();
      prog.GlobalData[kFixedGlobalSize + i] = u8(in.ReadBits(8));
    }
  }
  return true;
}

FilterResult Unpacker::RunInvocation(FilterInvocation& invocation) {
  FilterDefinition& def = *FilterDefinitions[invocation.DefinitionIndex];
  FilterProgram& prog = invocation.Program;
  DynArray<u8>& kept = def.Program.GlobalData;
  if (kept.size() > kFixedGlobalSize) {
    prog.GlobalData.resize(kept.size());
    std::memcpy(prog.GlobalData.data() + kFixedGlobalSize, kept.data() + kFixedGlobalSize,
                kept.size() - kFixedGlobalSize);
  }
  if (!prog.GlobalData.empty()) {
    // Everything before the block has just been written: this is its output position.
    prog.InitialRegisters[6] = u32(OutputCount);
    StoreLe64(prog.GlobalData.data() + kGlobalOutputPosition, u64(OutputCount));
    Vm.RunFilterProgram(prog);
  }
  if (prog.GlobalData.size() > kFixedGlobalSize) {
    if (kept.size() < prog.GlobalData.size()) kept.resize(prog.GlobalData.size());
    std::memcpy(kept.data() + kFixedGlobalSize, prog.GlobalData.data() + kFixedGlobalSize,
                prog.GlobalData.size() - kFixedGlobalSize);
  } else {
    kept.clear();
  }
  if (prog.FilteredData == nullptr) return FilterResult{Vm.Memory, 0};
  return FilterResult{prog.FilteredData, prog.FilteredSize};
}
