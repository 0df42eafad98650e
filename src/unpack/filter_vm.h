// FilterVM: the 32-bit register machine that runs filter byte code. Byte code is compiled
// once per definition into commands whose operands point straight at their value cells, so
// a run is a plain switch with no bit parsing. Untrusted by design: every address is masked
// to the 256 KiB memory (plus 4 guard bytes for 32-bit accesses at the top) and every run
// has a budget of 25,000,000 counted commands.
#pragma once
#include "base/types.h"
#include "unpack/bit_reader.h"
#include "unpack/filter_program.h"

constexpr u32 kGlobalArea = 0x3C000;
constexpr u32 kGlobalAreaSize = 0x2000;  // global data plus static data
constexpr u32 kFixedGlobalSize = 0x40;
constexpr u32 kMaxKeptGlobalData = 0x1FC0;  // 8128
constexpr i32 kVmStepLimit = 25000000;

// Offsets inside the global data block.
constexpr u32 kGlobalBlockLength = 0x1C;
constexpr u32 kGlobalBlockPosition = 0x20;
constexpr u32 kGlobalOutputPosition = 0x24;
constexpr u32 kGlobalUseCount = 0x2C;
constexpr u32 kGlobalKeepSize = 0x30;

constexpr u32 VM_FC = 1, VM_FZ = 2, VM_FS = 0x80000000u;  // Carry, Zero, Sign

class FilterVM {
 public:
  // 40000h addressable bytes plus 4 guard bytes, so a 32-bit access at 3FFFFh stays inside.
  static constexpr u32 kMemorySize = 0x40000;
  static constexpr u32 kMemoryMask = kMemorySize - 1;
  static constexpr u32 kGuardSize = 4;
  // Parsing stops once BytePos reaches the code size (at most 32768); the command that starts
  // there reads at most 6 + 1 + 2 x (7 + 34) bits, under 12 bytes, and Peek16 two more.
  static constexpr i32 kCodeGuard = 32;

  FilterVM() : CodeReader(kCodeGuard) {}
  ~FilterVM();
  FilterVM(const FilterVM&) = delete;
  FilterVM& operator=(const FilterVM&) = delete;

  // Allocates the memory on first use; it is never cleared afterwards.
  void EnsureMemory();
  // Copies min(size, 40000h - address) bytes to `address`; nothing when address is out of
  // range. The source may already lie in the machine's memory, overlapping the target.
  void LoadMemory(u32 address, const u8* bytes, u32 size);
  void CompileFilterProgram(const u8* code, u32 size, FilterProgram& program);
  [[nodiscard]] bool Interpret(VmCommand* commands, i32 count);
  void RunFilterProgram(FilterProgram& program);

  BitReader CodeReader;
  u8* Memory = nullptr;
  u32 R[8] = {};
  u32 Flags = 0;
  // Off only in tests and benchmarks that want the byte code of a standard filter
  // interpreted command by command.
  bool RecogniseStandardFilters = true;

 private:
  u32 zero_ = 0;  // the register cell of a Memory operand without a register
};

// Copies min(size, 32768) bytes into the reader's buffer, zeroes the rest (so reads past
// the data see zeros, not bytes of an earlier record) and rewinds.
void LoadFilterBytes(BitReader& reader, const u8* data, size_t size);
